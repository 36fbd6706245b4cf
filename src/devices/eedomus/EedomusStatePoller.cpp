/*
 * Sends one eedomus state request per pass and turns each returned peripheral state into value
 * updates for the Eedomus objects bound to it. pass checks the credentials and cancellation, opens
 * the periph.caract URL built from the snapshot's id list, and hands the stream to readAnswer.
 * readAnswer refreshes the generation cache and the peripheral index. It then compares each value
 * with the one last posted for the same object uid and posts only the changes.
 */
#include "devices/eedomus/EedomusStatePoller.h"

#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusEnvelope.h"
#include "devices/eedomus/EedomusUrls.h"
#include "util/TextUtils.h"

namespace vespin {

void EedomusStatePoller::startGeneration(const PublishedSnapshot& snapshot) {
    // A new generation drops every remembered value and forces the index to be rebuilt; the same
    // generation at a new address only rebuilds the index.
    if (!haveGeneration_ || snapshot.generation != generation_) {
        haveGeneration_ = true;
        generation_ = snapshot.generation;
        lastPosted_.clear();
        indexed_ = nullptr;
    }
    if (indexed_ != &snapshot) {
        indexed_ = &snapshot;
        byPeriph_.clear();
        for (size_t i = 0; i < snapshot.objects.size(); ++i) {
            const PublishedObject& object = snapshot.objects[i];
            if (object.nature == ObjectNature::Eedomus) {
                byPeriph_[object.eedomusPeriphId].push_back(i);
            }
        }
    }
}

EedomusStatePoller::PassResult EedomusStatePoller::pass(const PublishedSnapshot& snapshot,
                                                        HttpSession& session, std::stop_token stop,
                                                        const Cancelled& cancelled,
                                                        const Post& post) {
    const AppSettings& s = snapshot.settings;
    if (s.apiUser.isEmpty() || s.apiSecret.isEmpty()) {
        return PassResult::Idle;
    }
    if (cancelled && cancelled()) {
        return PassResult::Polled;
    }
    auto answer = openUrl(session, eedomusStatesUrl(s, snapshot.eedomusIdList), stop);
    if (!answer || (cancelled && cancelled())) {
        return PassResult::Polled;
    }
    readAnswer(*answer, snapshot, cancelled, post);
    return PassResult::Polled;
}

void EedomusStatePoller::readAnswer(ByteStream& answer, const PublishedSnapshot& snapshot,
                                    const Cancelled& cancelled, const Post& post) {
    startGeneration(snapshot);
    enum { kId, kValue, kText };
    EnvelopeFields fields{"periph_id", "last_value", "last_value_text"};
    readEedomusEnvelope(
        answer, EnvelopeContent::Entries, fields,
        [&](const EnvelopeFields& f) {
            // An element without periph_id is skipped; a missing last_value reads as whatever
            // textToDouble returns for empty text.
            if (!f.has(kId)) {
                return;
            }
            const int periphId = textToInt(f.value(kId));
            const double value = textToDouble(f.value(kValue));
            const auto bound = byPeriph_.find(periphId);
            if (bound == byPeriph_.end()) {
                return;
            }
            // Several objects may share one peripheral; each gets its own comparison and its own
            // update.
            for (size_t index : bound->second) {
                if (cancelled && cancelled()) {
                    return;
                }
                const PublishedObject& object = snapshot.objects[index];
                // The first time an object is seen, its entry is seeded with the value the
                // snapshot already shows, so an unchanged state posts nothing.
                const auto it = lastPosted_.try_emplace(object.ref.uid, object.value).first;
                if (nearlyEqual(it->second, value)) {
                    continue;
                }
                it->second = value;
                post(ValueUpdate{object.ref, value, f.value(kText)});
            }
        },
        cancelled);
}

}  // namespace vespin
