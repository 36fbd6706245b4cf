// Throughput of the JSON reader on a 1 MB controller answer (a peripheral list),
// in memory mode and in stream mode, beside RapidJSON's SAX reader on the same
// bytes. Prints the time ratio of each mode to RapidJSON at the end.

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "config/JsonTokenizer.h"

namespace {

constexpr qsizetype kAnswerBytes = 1 << 20;

// {"success":1,"body":[{...peripheral...}, ...]} in ISO-8859-1, about 1 MB.
QByteArray peripheralList() {
    QByteArray out = R"({"success":1,"body":[)";
    for (int id = 100; out.size() < kAnswerBytes; ++id) {
        if (id > 100) {
            out += ',';
        }
        out += R"({"periph_id":")" + QByteArray::number(id) + R"(","parent_periph_id":"",)";
        out += R"("name":"Temp)"
               "\xE9"
               R"(rature salon )" +
               QByteArray::number(id) + R"(",)";
        out += R"("value_type":"float","room_id":")" + QByteArray::number(id % 17) + R"(",)";
        out += R"("room_name":"Salon","usage_id":"7","usage_name":"Temp)"
               "\xE9"
               R"(rature",)";
        out += R"("creation_date":"2015-01-01 10:00:00"})";
    }
    out += "]}";
    return out;
}

const QByteArray& answer() {
    static const QByteArray bytes = peripheralList();
    return bytes;
}

// Hands out the answer as an HTTP body arrives: blocks of what is asked.
class BufferStream : public vespin::ByteStream {
public:
    explicit BufferStream(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 read(char* buffer, qint64 maxBytes) override {
        const qint64 n = std::min(maxBytes, qint64(bytes_.size()) - offset_);
        std::memcpy(buffer, bytes_.constData() + offset_, size_t(n));
        offset_ += n;
        return n;
    }

private:
    const QByteArray& bytes_;
    qint64 offset_ = 0;
};

// What a caller does with each symbol: look at its kind and texts.
qint64 drain(vespin::JsonTokenizer& reader) {
    qint64 chars = 0;
    while (reader.symbol().kind != vespin::SymbolKind::End && !reader.stalled()) {
        chars += reader.symbol().name.size() + reader.symbol().value.size();
        reader.next();
    }
    return chars;
}

void BM_ReaderMemory(benchmark::State& state) {
    const QByteArray& bytes = answer();
    for (auto _ : state) {
        vespin::JsonTokenizer reader;
        reader.openBytes(bytes);
        benchmark::DoNotOptimize(drain(reader));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReaderMemory)->Unit(benchmark::kMillisecond);

void BM_ReaderStream(benchmark::State& state) {
    const QByteArray& bytes = answer();
    for (auto _ : state) {
        BufferStream stream(bytes);
        vespin::JsonTokenizer reader;
        reader.attachStream(&stream);
        reader.next();
        benchmark::DoNotOptimize(drain(reader));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReaderStream)->Unit(benchmark::kMillisecond);

struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
    bool Key(const char*, rapidjson::SizeType length, bool) {
        chars += length;
        return true;
    }
    bool String(const char*, rapidjson::SizeType length, bool) {
        chars += length;
        return true;
    }
    bool Default() { return true; }
    qint64 chars = 0;
};

void BM_RapidJsonSax(benchmark::State& state) {
    const QByteArray& bytes = answer();
    for (auto _ : state) {
        rapidjson::Reader reader;
        rapidjson::StringStream in(bytes.constData());
        CountingHandler handler;
        if (!reader.Parse(in, handler)) {
            state.SkipWithError("RapidJSON rejected the answer");
            break;
        }
        benchmark::DoNotOptimize(handler.chars);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RapidJsonSax)->Unit(benchmark::kMillisecond);

// The console report, keeping the CPU time per iteration of each benchmark (the machine may be
// shared) so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                secondsPerIteration_[run.run_name.function_name] =
                    run.cpu_accumulated_time / double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        const auto reference = secondsPerIteration_.find("BM_RapidJsonSax");
        if (reference == secondsPerIteration_.end()) {
            return;
        }
        for (const char* name : {"BM_ReaderMemory", "BM_ReaderStream"}) {
            const auto it = secondsPerIteration_.find(name);
            if (it != secondsPerIteration_.end()) {
                std::printf("ratio %s / BM_RapidJsonSax: %.2f (goal: at most 1.5)\n", name,
                            it->second / reference->second);
            }
        }
    }

private:
    std::map<std::string, double> secondsPerIteration_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
