/*
 * Draws the panel: the current plan with its objects, the progress screen and the sleep screen.
 * Each plan prepared by preparePlan gets two surfaces the size of the client rectangle, kept by
 * plan uid. The background surface holds the decoded picture, an offered image or the hint screen.
 * The compose surface adds the objects on top and is what paint copies to the screen. Outside edit
 * mode and without a popup, paint redraws only the objects whose ObjectLook differs from the one
 * recorded in shown at the last paint. The surfaces map and shown are always emptied together, and
 * the least recently used surfaces are dropped to stay within a byte budget.
 */
#include "panel/PlanRenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/Picture.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/ObjectRenderCache.h"
#include "panel/PanelFonts.h"
#include "panel/PanelPictures.h"
#include "panel/TextLineCache.h"
#include "panel/ViewState.h"
#include "util/Arithmetic.h"
#include "util/MemoryTrim.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// The diameter of the corner ellipse; drawRoundedRect takes radii, hence the halving where it is
// used.
constexpr int kCornerEllipse = 17;
constexpr int kGripSize = 6;
// Height of the caption band drawn under each cell of the value popup.
constexpr int kCaptionBand = 25;

// Rects are half-open: rects that only touch (a.right == b.left) do not intersect.
bool intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Disjoint rects give an inverted rect; callers test isEmpty on the result.
Rect intersection(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The colour is packed with red in the low byte, then green, then blue: 0x0000FF is red.
QColor colorFromRef(uint32_t color) {
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

// Text is placed by its top-left corner; its extent is the advance and the cell
// height (ascent plus descent).
void drawTextAt(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text) {
    // drawText takes the baseline, so the ascent turns the top edge into it.
    painter.drawText(x, y + metrics.ascent(), text);
}

// A line of an object in its font, laid out once, limited to a rectangle (on top
// of the painter's own clip).
void drawTextClipped(QPainter& painter, TextLineCache& lines, const QFont& font, int x, int y,
                     const QString& text, const Rect& clip) {
    if (clip.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(clip.toQRect(), Qt::IntersectClip);
    lines.draw(painter, font, x, y, text);
    painter.restore();
}

// One line placed by percentages inside a rectangle (the free room, never below
// zero, is shared out), in the painter's pen colour and, when given, that font;
// laid out once when the lines are given.
void placeCaption(QPainter& painter, const QString& text, int hPercent, int vPercent,
                  const Rect& rect, const QFont* font, TextLineCache* lines = nullptr) {
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    if (font != nullptr) {
        painter.setFont(*font);
    }
    const QFont used = painter.font();
    const QFontMetrics metrics(used);
    const int width =
        lines != nullptr ? lines->advance(painter, used, text) : metrics.horizontalAdvance(text);
    // The free room is shared by percentage: a 100-pixel rect with 40 pixels of text at 50% starts
    // 30 pixels in. Text wider than the rect starts at its left edge.
    const int x = rect.left + mulDivRoundInt(std::max(0, rect.width() - width), hPercent, 100);
    const int y =
        rect.top + mulDivRoundInt(std::max(0, rect.height() - metrics.height()), vPercent, 100);
    if (lines != nullptr) {
        lines->draw(painter, used, x, y, text);
    } else {
        drawTextAt(painter, metrics, x, y, text);
    }
    painter.restore();
}

// A rounded rectangle filled black with a 3-pixel black outline.
void drawBlackRoundedRect(QPainter& painter, const Rect& rect) {
    painter.save();
    painter.setPen(QPen(kBlack, 3));
    painter.setBrush(kBlack);
    // The radii are half the corner ellipse; width and height less one end the shape on the rect's
    // last pixels.
    painter.drawRoundedRect(QRectF(rect.left, rect.top, rect.width() - 1, rect.height() - 1),
                            kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    painter.restore();
}

// Values closer than 0.00001 count as equal, so stored doubles compare to 0 or 100 without exact
// equality.
bool valueIs(double value, double number) {
    return std::fabs(value - number) < 0.00001;
}

// The font and text colour of an object's text.
struct TextStyle {
    const QFont& font;
    QColor color;
};

TextStyle objectTextStyle(const PlanObject& object, const PanelFonts& fonts,
                          const ObjectRenderCache& cache) {
    // Only an object with a font of its own uses its text colour; without one it is drawn in the
    // default font in black, whatever its textColor.
    if (const QFont* font = cache.fontOf(object)) {
        return TextStyle{*font, colorFromRef(object.textColor)};
    }
    return TextStyle{fonts.defaultObject(), kBlack};
}

// The icon of a list-valued eedomus object: the entry of its current value, when
// the value is a whole number that the list holds.
const Picture* listIcon(const PlanObject& object) {
    const double truncated = std::trunc(object.value);
    // A whole value of magnitude below 2147483647, so that the cast to int fits: 3.0 finds the
    // entry 3, while 2.5 or 3e9 find nothing.
    const bool integral =
        std::fabs(truncated - object.value) < 0.00001 && std::fabs(truncated) < 2147483647.0;
    if (!integral) {
        return nullptr;
    }
    const int v = static_cast<int>(truncated);
    // The first entry holding the value is used when several do.
    const auto entry = std::find_if(object.values.begin(), object.values.end(),
                                    [v](const auto& candidate) { return candidate->value == v; });
    return entry != object.values.end() ? &(*entry)->icon : nullptr;
}

// What the Date and Time objects of one paint show: the clock is read once.
struct ClockTexts {
    QString date;
    QString time;

    explicit ClockTexts(const QDateTime& now) {
        const QDate day = now.date();
        // Built from the clock read once per paint, so every Date and Time object of a paint shows
        // the same moment.
        date = formatIntPadded(day.day(), 2) + QStringLiteral("/") +
               formatIntPadded(day.month(), 2) + QStringLiteral("/") +
               formatIntPadded(day.year(), 4);
        const QTime clock = now.time();
        time = intToText(clock.hour()) + QStringLiteral(":") + formatIntPadded(clock.minute(), 2);
    }
};

// Everything the drawing of one object outside edit mode reads, to tell whether
// it would draw differently now than at the last paint. Pictures count by their
// bitmaps' cache keys, which change whenever a bitmap is replaced or altered.
struct ObjectLook {
    // The uid is also compared on its own to tell whether the plan still holds the same objects in
    // the same order.
    uint64_t uid = 0;
    ObjectNature nature = ObjectNature::PlanAccess;
    Rect rect;
    Rect padRect;
    int padVisible = 0;
    double value = 0;
    int lastRelay = 0;
    std::array<int, kGestureSlots> ipxRelay{};
    int showIcon = 0;
    int showTitle = 0;
    int showValue = 0;
    uint32_t textColor = 0;
    QString label;
    QString valueText;
    QString clockText;  // Date and Time objects
    // Empty when the object has no font of its own, so gaining or losing one counts as a change.
    std::optional<QFont> font;
    qint64 pictureKey = 0;  // the Image picture, or the icon of the list entry
    bool pictureLoaded = false;

    // Every field takes part: any change of any of them redraws the object.
    bool operator==(const ObjectLook&) const = default;
};

ObjectLook lookOf(const PlanObject& object, const ObjectRenderCache& cache,
                  const ClockTexts& clock) {
    ObjectLook look;
    look.uid = object.uid;
    look.nature = object.nature;
    look.rect = object.rect;
    look.padRect = object.padRect;
    look.padVisible = object.padVisible;
    look.value = object.value;
    look.lastRelay = object.lastRelay;
    look.ipxRelay = object.ipxRelay;
    look.showIcon = object.showIcon;
    look.showTitle = object.showTitle;
    look.showValue = object.showValue;
    look.textColor = object.textColor;
    look.label = object.label;
    look.valueText = object.valueText;
    if (object.nature == ObjectNature::Date) {
        look.clockText = clock.date;
    } else if (object.nature == ObjectNature::Time) {
        look.clockText = clock.time;
    }
    if (const QFont* font = cache.fontOf(object)) {
        look.font = *font;
    }
    // Only Image objects (their picture) and Eedomus objects (their list icon) have a picture that
    // can change.
    const Picture* picture = object.nature == ObjectNature::Image     ? cache.pictureOf(object)
                             : object.nature == ObjectNature::Eedomus ? listIcon(object)
                                                                      : nullptr;
    if (picture != nullptr) {
        look.pictureKey = picture->bitmap.image().cacheKey();
        // The loaded flag is kept apart, since a picture can become loaded without its key alone
        // telling the paint.
        look.pictureLoaded = picture->loaded != 0;
    }
    return look;
}

// The cache keys of the built-in pictures' bitmaps.
using PicturesKey = std::array<qint64, PanelPictures::kNumbers.size()>;

// What a plan's compose surface shows since its last paint outside edit mode.
struct ShownPlan {
    // The cache key of the background surface; preparePlan replaces the surface, and with it the
    // key.
    qint64 backgroundKey = 0;
    // Compared whole, so a reload of any built-in picture redraws the entire plan.
    PicturesKey picturesKey{};
    bool hasParent = false;           // which "Previous" picture
    std::vector<ObjectLook> objects;  // in plan order
};

}  // namespace

struct PlanRenderer::Impl {
    PanelPictures pictures;
    PanelFonts fonts;
    // Mutable because paint and compose are const yet update surfaces and bookkeeping.
    mutable std::unordered_map<uint64_t, PlanSurfaces> surfaces;  // by plan uid
    qint64 surfaceBudget = kSurfaceBudget;
    // Grows by one at each preparation; the lowest lastUse is the least recently prepared plan.
    mutable uint64_t useCount = 0;     // stamps PlanSurfaces::lastUse
    // Set by paint before it checks the surfaces, so trimming never drops the plan on screen.
    mutable uint64_t paintedPlan = 0;  // uid of the plan painted last
    // What each plan's compose surface shows, for the plans painted outside edit
    // mode since their surfaces were made (by plan uid).
    mutable std::unordered_map<uint64_t, ShownPlan> shown;
    // A background surface made ahead of time, for the plan of that uid at that
    // rectangle.
    struct OfferedBackground {
        uint64_t planUid = 0;
        Rect rect;
        QImage surface;
    };
    // A single slot: the next preparePlan empties it whether or not it used it.
    mutable OfferedBackground offered;
    ObjectRenderCache objects;
    // Replaced by setClock; the date and time texts are built from it.
    Clock clock = [] { return QDateTime::currentDateTime(); };

    // Drops the surfaces of the plans least recently prepared until those kept and
    // the needed bytes fit the budget, keeping the plan of that uid and the plan
    // painted last.
    void trimSurfaces(uint64_t keptUid, qint64 needed) const;
    // Draws the area of the plan into its compose surface.
    void composeArea(Plan& plan, PlanSurfaces& surfaces, const Rect& area, const ViewState& state,
                     const ClockTexts& clock) const;
    // Brings the compose surface up to date by drawing again what changed since it
    // was last composed (everything when that is not known).
    void composeChanges(Plan& plan, PlanSurfaces& surfaces, const ViewState& state) const;
    PicturesKey picturesKey() const;

    // A picture of an object or a built-in picture, from its copy scaled to the
    // destination's size.
    void drawPicture(QPainter& painter, const Picture& picture, const Rect& destination) const;
    void drawObject(QPainter& painter, const Plan& plan, const PlanObject& object,
                    const ClockTexts& clock) const;
    void drawEedomus(QPainter& painter, const PlanObject& object) const;
    void drawDateTime(QPainter& painter, const PlanObject& object, const QString& text) const;
    void drawEditOverlay(QPainter& painter, const PlanObject& object, const ViewState& state) const;
    void drawValuePopup(QPainter& painter, const ViewState& state) const;
    void drawHintScreen(QPainter& painter, const Rect& rect) const;
    void drawProgressScreen(QPainter& painter, const ViewState& state) const;
    void drawSleepScreen(QPainter& painter, const ViewState& state) const;
};

// The built-in pictures are loaded once, for the renderer's lifetime.
PlanRenderer::PlanRenderer() : impl_(std::make_unique<Impl>()) {
    impl_->pictures.load();
}

PlanRenderer::~PlanRenderer() = default;

PanelPictures& PlanRenderer::pictures() {
    return impl_->pictures;
}

const PanelPictures& PlanRenderer::pictures() const {
    return impl_->pictures;
}

const PanelFonts& PlanRenderer::fonts() const {
    return impl_->fonts;
}

ObjectRenderCache& PlanRenderer::objectCache() {
    return impl_->objects;
}

const ObjectRenderCache& PlanRenderer::objectCache() const {
    return impl_->objects;
}

void PlanRenderer::setClock(Clock clock) {
    // An empty clock brings back the current time.
    impl_->clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

bool PlanRenderer::setSleepPicture(const QString& path) {
    return impl_->pictures.loadSleepFile(path);
}

void PlanRenderer::resetSleepPicture() {
    impl_->pictures.resetSleep();
}

void PlanRenderer::drawCaption(QPainter& painter, const QString& text, int hPercent, int vPercent,
                               const Rect& rect, const QFont* font, const Picture& guard) const {
    // A caption is drawn only over a picture that was loaded.
    if (!guard.loaded) {
        return;
    }
    placeCaption(painter, text, hPercent, vPercent, rect, font);
}

// ---------------------------------------------------------------------------------
// Surfaces

void PlanRenderer::preparePlan(Plan& plan, const Rect& rect) const {
    const auto found = impl_->surfaces.find(plan.uid);
    if (found != impl_->surfaces.end()) {
        // The same rect only refreshes the use stamp; surfaces and the shown record stay.
        if (found->second.rect == rect) {
            found->second.lastUse = ++impl_->useCount;
            return;
        }
        impl_->surfaces.erase(found);
    }
    // A new compose surface shows nothing known, so the next paint redraws it whole.
    impl_->shown.erase(plan.uid);
    // Two RGB32 surfaces of the rectangle's size.
    impl_->trimSurfaces(plan.uid, qint64(rect.width()) * rect.height() * 4 * 2);
    // The entry exists even for an empty rect; its null compose surface makes paint and compose
    // draw nothing.
    PlanSurfaces& surfaces = impl_->surfaces[plan.uid];
    surfaces.rect = rect;
    surfaces.lastUse = ++impl_->useCount;
    if (rect.isEmpty()) {
        return;
    }
    surfaces.compose = QImage(rect.width(), rect.height(), QImage::Format_RGB32);
    surfaces.compose.fill(kBlack);
    // The offer is taken out in every case, so a stale offer never serves a later preparation.
    Impl::OfferedBackground offered = std::exchange(impl_->offered, {});
    // The offer is used only while the background's file is still undecoded, for the same plan at
    // the same rect.
    if (offered.planUid == plan.uid && offered.rect == rect && plan.background.hasPendingFile()) {
        surfaces.background = std::move(offered.surface);
        return;
    }
    // The refresh leaves the background's file to be decoded here, when the plan
    // is first shown.
    plan.background.loadPending();
    if (plan.background.loaded) {
        surfaces.background = backgroundSurface(plan.background, rect);
        // The picture at its file's size is not needed once scaled, and what its
        // decoding took goes back to the system.
        plan.background.releaseDecoded();
        releaseFreedMemory();
        return;
    }
    // Without a loaded background the hint screen becomes the background.
    surfaces.background = QImage(rect.width(), rect.height(), QImage::Format_RGB32);
    QPainter painter(&surfaces.background);
    // Drawing is done in client coordinates; the translation puts the rect's top-left at the
    // surface's origin.
    painter.translate(-rect.left, -rect.top);
    impl_->drawHintScreen(painter, rect);
}

void PlanRenderer::setSurfaceBudget(qint64 bytes) {
    impl_->surfaceBudget = bytes;
}

void PlanRenderer::Impl::trimSurfaces(uint64_t keptUid, qint64 needed) const {
    qint64 used = needed;
    // Counts the bytes of every kept surface plus those about to be made.
    for (const auto& [uid, kept] : surfaces) {
        used += kept.compose.sizeInBytes() + kept.background.sizeInBytes();
    }
    // Drops the lowest lastUse among the plans that may go; when only the kept and the painted
    // plan are left it stops, even over budget.
    while (used > surfaceBudget) {
        auto oldest = surfaces.end();
        for (auto it = surfaces.begin(); it != surfaces.end(); ++it) {
            if (it->first != keptUid && it->first != paintedPlan &&
                (oldest == surfaces.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        if (oldest == surfaces.end()) {
            return;
        }
        used -= oldest->second.compose.sizeInBytes() + oldest->second.background.sizeInBytes();
        // The shown record goes with its surfaces so that no stale record outlives them.
        shown.erase(oldest->first);
        surfaces.erase(oldest);
    }
}

void PlanRenderer::offerBackground(const Plan& plan, const Rect& rect, QImage surface) {
    // A wrongly sized image clears any earlier offer as well.
    if (surface.size() != QSize(rect.width(), rect.height())) {
        impl_->offered = {};
        return;
    }
    impl_->offered = {plan.uid, rect, std::move(surface)};
}

QImage PlanRenderer::backgroundSurface(const Picture& picture, const Rect& rect) {
    QImage surface(rect.width(), rect.height(), QImage::Format_RGB32);
    // Only a picture with transparency needs black beneath it; the surface is otherwise left as
    // created before the picture is drawn.
    if (picture.bitmap.image().hasAlphaChannel()) {
        surface.fill(kBlack);  // what shows through
    }
    QPainter painter(&surface);
    painter.translate(-rect.left, -rect.top);
    picture.draw(painter, rect);
    return surface;
}

const PlanSurfaces* PlanRenderer::surfacesOf(const Plan& plan) const {
    const auto found = impl_->surfaces.find(plan.uid);
    return found != impl_->surfaces.end() ? &found->second : nullptr;
}

void PlanRenderer::forgetSurfaces(const Plan& plan) {
    // Both maps are emptied together, as everywhere, so shown never describes surfaces that are
    // gone.
    impl_->surfaces.erase(plan.uid);
    impl_->shown.erase(plan.uid);
}

void PlanRenderer::forgetSurfaces() {
    impl_->surfaces.clear();
    impl_->shown.clear();
}

void PlanRenderer::Impl::drawHintScreen(QPainter& painter, const Rect& rect) const {
    painter.save();
    painter.fillRect(rect.toQRect(), kBlack);
    painter.setPen(QPen(kBlack, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.toQRect().adjusted(1, 1, -2, -2));
    const QFont font = PanelFonts::panelFont(PanelFonts::kHintHeight);
    painter.setFont(font);
    painter.setPen(kWhite);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font);
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    // Four lines, 25 pixels apart, starting 200 pixels left of the centre and 50 above it.
    const int x = cx - 200;
    drawTextAt(painter, metrics, x, cy - 50,
               QStringLiteral("Pour passer en mode paramétrage, cliquer avec le bouton droit de "
                              "la souris"));
    drawTextAt(painter, metrics, x, cy - 25,
               QStringLiteral("Cliquer une seconde fois avec le bouton droit pour afficher le "
                              "menu"));
    drawTextAt(painter, metrics, x, cy,
               QStringLiteral("Vous trouverez les principaux paramétrages dans le menu "
                              "\"Paramètres généraux\""));
    drawTextAt(painter, metrics, x, cy + 25,
               QStringLiteral("Vous pouvez changer l'image de fond dans le menu \"Modifier plan "
                              "courant\""));
    painter.restore();
}

void PlanRenderer::compose(Plan& plan, const Rect& clip, const ViewState& state) const {
    const auto found = impl_->surfaces.find(plan.uid);
    // Nothing while the panel is not ready or the plan has no compose surface.
    if (state.notReady || found == impl_->surfaces.end() || found->second.compose.isNull()) {
        return;
    }
    // What the surface shows is no longer known to the paints.
    impl_->shown.erase(plan.uid);
    impl_->composeArea(plan, found->second, clip, state, ClockTexts(impl_->clock()));
}

void PlanRenderer::Impl::composeArea(Plan& plan, PlanSurfaces& surfaces, const Rect& clip,
                                     const ViewState& state, const ClockTexts& clock) const {
    // Only the part of the clip inside the plan's rect is drawn.
    const Rect area = intersection(clip, surfaces.rect);
    if (area.isEmpty()) {
        return;
    }
    QPainter painter(&surfaces.compose);
    painter.translate(-surfaces.rect.left, -surfaces.rect.top);
    painter.setClipRect(area.toQRect());
    painter.setBackgroundMode(Qt::TransparentMode);

    const QRect source = area.toQRect().translated(-surfaces.rect.left, -surfaces.rect.top);
    // Source mode copies the background over the area, wiping every earlier drawing there, before
    // objects are blended on top.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.toQRect(), surfaces.background, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setPen(QPen(kBlack, 3));
    // Plan order is stacking order: later objects cover earlier ones, and every object touching
    // the area is drawn again, clipped to it.
    for (const auto& object : plan.objects) {
        if (!intersects(object->rect, area)) {
            continue;
        }
        drawObject(painter, plan, *object, clock);
        drawEditOverlay(painter, *object, state);
    }
    // The popup goes last, above every object.
    if (state.popupObject != nullptr) {
        drawValuePopup(painter, state);
    }
}

PicturesKey PlanRenderer::Impl::picturesKey() const {
    // The sleep picture is never drawn on a plan (nor decoded for one).
    PicturesKey keys{};
    for (size_t i = 0; i < PanelPictures::kNumbers.size(); ++i) {
        // The sleep picture's entry stays unset, so changing it never redraws a plan.
        if (PanelPictures::kNumbers[i] != PanelPictures::kSleep) {
            keys[i] = pictures.picture(PanelPictures::kNumbers[i]).bitmap.image().cacheKey();
        }
    }
    return keys;
}

void PlanRenderer::Impl::composeChanges(Plan& plan, PlanSurfaces& surfaces,
                                        const ViewState& state) const {
    const ClockTexts clock(this->clock());
    ShownPlan now;
    now.backgroundKey = surfaces.background.cacheKey();
    now.picturesKey = picturesKey();
    // Whether the plan has a parent picks the Previous picture, so it is part of what is shown.
    now.hasParent = plan.parent != nullptr;
    now.objects.reserve(plan.objects.size());
    for (const auto& object : plan.objects) {
        now.objects.push_back(lookOf(*object, objects, clock));
    }

    const auto found = shown.find(plan.uid);
    // Known only when the background, built-in pictures, parent status and the sequence of object
    // uids all match; adding, removing or reordering an object redraws the whole plan.
    const bool known =
        found != shown.end() && found->second.backgroundKey == now.backgroundKey &&
        found->second.picturesKey == now.picturesKey && found->second.hasParent == now.hasParent &&
        found->second.objects.size() == now.objects.size() &&
        std::equal(now.objects.begin(), now.objects.end(), found->second.objects.begin(),
                   [](const ObjectLook& a, const ObjectLook& b) { return a.uid == b.uid; });
    if (!known) {
        composeArea(plan, surfaces, surfaces.rect, state, clock);
    } else {
        // An object that moved is drawn again where it was and where it is.
        for (size_t i = 0; i < now.objects.size(); ++i) {
            const ObjectLook& before = found->second.objects[i];
            const ObjectLook& after = now.objects[i];
            if (before == after) {
                continue;
            }
            // Redrawing the old rect erases the object where it was; composeArea also redraws
            // every neighbour overlapping that rect.
            composeArea(plan, surfaces, before.rect, state, clock);
            if (after.rect != before.rect) {
                composeArea(plan, surfaces, after.rect, state, clock);
            }
        }
    }
    // Recorded for the next paint, replacing the earlier record.
    shown[plan.uid] = std::move(now);
}

void PlanRenderer::paint(QPainter& painter, const Rect& clip, const ViewState& state) const {
    // Sleep comes before loading: a sleeping panel shows the sleep screen even while loading.
    if (state.sleep != SleepStage::Awake) {
        impl_->drawSleepScreen(painter, state);
        return;
    }
    if (state.notReady) {
        impl_->drawProgressScreen(painter, state);
        return;
    }
    Plan* plan = state.currentPlan;
    if (plan == nullptr) {
        return;
    }
    impl_->paintedPlan = plan->uid;
    const auto found = impl_->surfaces.find(plan->uid);
    if (found == impl_->surfaces.end() || found->second.compose.isNull()) {
        return;
    }
    PlanSurfaces& surfaces = found->second;
    const Rect area = intersection(clip, surfaces.rect);
    if (area.isEmpty()) {
        return;
    }
    // In edit mode or with a popup the clip is composed at every paint; otherwise only changed
    // objects are redrawn, over the whole plan whatever the clip.
    if (state.editMode || state.popupObject != nullptr) {
        compose(*plan, clip, state);
    } else {
        impl_->composeChanges(*plan, surfaces, state);
    }
    const QRect source = area.toQRect().translated(-surfaces.rect.left, -surfaces.rect.top);
    painter.save();
    // The compose surface replaces the screen's pixels in the area rather than blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.toQRect(), surfaces.compose, source);
    painter.restore();
}

// ---------------------------------------------------------------------------------
// The three screens

void PlanRenderer::Impl::drawSleepScreen(QPainter& painter, const ViewState& state) const {
    const Rect& client = state.clientRect;
    painter.fillRect(client.toQRect(), kWhite);
    const Picture& picture = pictures.sleep();
    // Without a sleep picture the screen stays plain white, without captions.
    if (!picture.loaded) {
        return;
    }
    picture.draw(painter, client);
    painter.save();
    painter.setPen(kBlack);
    // Both captions are centred across the screen, at 50% and 55% of its height.
    placeCaption(painter, QStringLiteral("Ecran en veille"), 50, 50, client, nullptr);
    placeCaption(painter, QStringLiteral("Appuyer sur l'écran pour la désactiver"), 50, 55, client,
                 nullptr);
    painter.restore();
}

void PlanRenderer::Impl::drawProgressScreen(QPainter& painter, const ViewState& state) const {
    const Rect& client = state.clientRect;
    if (client.isEmpty()) {
        return;
    }
    const int cx = (client.left + client.right) / 2;
    const int cy = (client.top + client.bottom) / 2;
    // A 400 by 100 box centred on the client area.
    const Rect box{cx - 200, cy - 50, cx + 200, cy + 50};
    drawBlackRoundedRect(painter, box);
    painter.save();
    painter.setPen(kWhite);
    placeCaption(painter, state.progressText, 50, 50, box, &fonts.progress());
    painter.restore();
}

// ---------------------------------------------------------------------------------
// Objects

void PlanRenderer::Impl::drawPicture(QPainter& painter, const Picture& picture,
                                     const Rect& destination) const {
    // The scaled copies are kept in the object cache, so a picture is not scaled again at each
    // paint.
    objects.scaledPictures().draw(painter, picture, destination);
}

void PlanRenderer::Impl::drawObject(QPainter& painter, const Plan& plan, const PlanObject& object,
                                    const ClockTexts& clock) const {
    switch (object.nature) {
        case ObjectNature::PlanAccess:
            // A plan access draws nothing by itself; in edit mode the overlay shows it.
            break;
        case ObjectNature::Previous:
            drawPicture(painter,
                        pictures.picture(plan.parent != nullptr ? PanelPictures::kPreviousChild
                                                                : PanelPictures::kPreviousRoot),
                        object.rect);
            break;
        case ObjectNature::Eedomus:
            drawEedomus(painter, object);
            break;
        case ObjectNature::IpCamera:
            // Only the direction pad is drawn here.
            if (object.padVisible) {
                drawPicture(painter, pictures.picture(PanelPictures::kDirectionPad),
                            object.padRect);
            }
            break;
        case ObjectNature::Date:
            drawDateTime(painter, object, clock.date);
            break;
        case ObjectNature::Time:
            drawDateTime(painter, object, clock.time);
            break;
        case ObjectNature::Image:
            if (const Picture* picture = objects.pictureOf(object)) {
                drawPicture(painter, *picture, object.rect);
            }
            break;
        case ObjectNature::IpxLamp:
            drawPicture(painter,
                        pictures.picture(valueIs(object.value, 0) ? PanelPictures::kLampOff
                                                                  : PanelPictures::kLampOn),
                        object.rect);
            break;
        case ObjectNature::IpxGate:
            drawPicture(painter, pictures.picture(PanelPictures::kGate), object.rect);
            break;
        case ObjectNature::IpxShutter: {
            int number = PanelPictures::kShutterClosed;
            // A value of 0 is closed; otherwise opening when the last relay is the one of the
            // swipe up, closing for any other relay.
            if (!valueIs(object.value, 0)) {
                number = object.lastRelay == object.ipxRelay[gestureSlot(GestureKind::SwipeUp)]
                             ? PanelPictures::kShutterOpening
                             : PanelPictures::kShutterClosing;
            }
            drawPicture(painter, pictures.picture(number), object.rect);
            break;
        }
        case ObjectNature::IpxMode: {
            const Picture& picture = pictures.picture(PanelPictures::kMode);
            drawPicture(painter, picture, object.rect);
            // The caption needs the picture under it.
            if (!picture.loaded) {
                break;
            }
            painter.save();
            painter.setPen(kBlack);
            // Exactly 100 reads "Normal", any other value "Eco", centred across and at 40% of the
            // height.
            placeCaption(
                painter,
                valueIs(object.value, 100) ? QStringLiteral("Normal") : QStringLiteral("Eco"), 50,
                40, object.rect, &fonts.caption(), &objects.textLines());
            painter.restore();
            break;
        }
    }
}

void PlanRenderer::Impl::drawDateTime(QPainter& painter, const PlanObject& object,
                                      const QString& text) const {
    const TextStyle style = objectTextStyle(object, fonts, objects);
    painter.save();
    painter.setFont(style.font);
    painter.setPen(style.color);
    TextLineCache& lines = objects.textLines();
    const Rect& r = object.rect;
    // No clamping: text wider than the rect starts left of it and is clipped on both sides (140
    // pixels in a 100-pixel rect start at left minus 20).
    const int x =
        r.left + mulDivRoundInt(r.width() - lines.advance(painter, style.font, text), 50, 100);
    const int y = r.top + mulDivRoundInt(r.height() - QFontMetrics(style.font).height(), 50, 100);
    drawTextClipped(painter, lines, style.font, x, y, text, r);
    painter.restore();
}

void PlanRenderer::Impl::drawEedomus(QPainter& painter, const PlanObject& object) const {
    const Rect& r = object.rect;
    // Icon square: on top of a tall object, at the left of any other.
    const bool iconAbove = object.showIcon && r.height() > r.width();
    // Without an icon the rect is empty at the top-left, so text starts at the object's left edge.
    Rect iconRect{r.left, r.top, r.left, r.top};
    if (object.showIcon) {
        iconRect = iconAbove ? Rect{r.left, r.top, r.right, r.top + r.width()}
                             : Rect{r.left, r.top, r.left + r.height(), r.bottom};
        // A list-valued object shows the icon of its value's entry, none when the list lacks it;
        // any other shows the lamp, off for 0.
        if (!object.values.empty()) {
            if (const Picture* icon = listIcon(object)) {
                drawPicture(painter, *icon, iconRect);
            }
        } else {
            drawPicture(painter,
                        pictures.picture(valueIs(object.value, 0) ? PanelPictures::kLampOff
                                                                  : PanelPictures::kLampOn),
                        iconRect);
        }
    }
    if (!object.showTitle && !object.showValue) {
        return;
    }
    QString valueText;
    if (object.showValue) {
        valueText = object.valueText;
        // A value without text of its own shows two decimals, unless it is noValue.
        if (valueText.isEmpty() && !valueIs(object.value, noValue)) {
            valueText = formatDecimal2(object.value);
        }
    }
    const TextStyle style = objectTextStyle(object, fonts, objects);
    painter.save();
    painter.setFont(style.font);
    painter.setPen(style.color);
    const QFontMetrics metrics(style.font);
    TextLineCache& lines = objects.textLines();
    if (!iconAbove) {
        QString line = valueText;
        if (object.showTitle) {
            line =
                valueText.isEmpty() ? object.label : object.label + QStringLiteral(":") + valueText;
        }
        // Text starts right of the icon unless fewer than 20 pixels remain, then 20 pixels from
        // the right edge: with a right edge of 100 and an icon ending at 90, x is 80.
        const int x = r.right - iconRect.right < 20 ? r.right - 20 : iconRect.right;
        const int y = r.top + mulDivRoundInt(r.height() - metrics.height(), 50, 100);
        drawTextClipped(painter, lines, style.font, x, y, line, r);
    } else {
        // Under a top icon the value takes the bottom line and the label the line above, each
        // centred.
        const int th = metrics.height();
        const int valueX =
            r.left +
            mulDivRoundInt(r.width() - lines.advance(painter, style.font, valueText), 50, 100);
        drawTextClipped(painter, lines, style.font, valueX, r.bottom - th, valueText, r);
        if (object.showTitle) {
            const int labelX =
                r.left + mulDivRoundInt(
                             r.width() - lines.advance(painter, style.font, object.label), 50, 100);
            drawTextClipped(painter, lines, style.font, labelX, r.bottom - 2 * th, object.label, r);
        }
    }
    painter.restore();
}

// ---------------------------------------------------------------------------------
// Edit mode and the value popup

void PlanRenderer::Impl::drawEditOverlay(QPainter& painter, const PlanObject& object,
                                         const ViewState& state) const {
    // Only in edit mode and only for the objects the filter picks.
    if (!state.editMode || !state.editFilter.picks(object)) {
        return;
    }
    const Rect& r = object.rect;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A zero-width pen draws one-pixel lines; plan accesses are framed in red, every other object
    // in white.
    painter.setPen(QPen(object.nature == ObjectNature::PlanAccess ? kRed : kWhite, 0));
    // The frame runs on the rect's last inside pixels, as its edges are exclusive.
    const QPoint frame[] = {{r.left, r.top},
                            {r.right - 1, r.top},
                            {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1},
                            {r.left, r.top}};
    painter.drawPolyline(frame, 5);

    if (object.nature == ObjectNature::PlanAccess) {
        QString text = QStringLiteral("Accès à ");
        if (state.currentPlan != nullptr) {
            // Every child with the target number adds its label; none leaves only the prefix.
            for (const auto& child : state.currentPlan->children) {
                if (child->number == object.targetPlanNumber) {
                    text += child->label;
                }
            }
        }
        painter.setFont(fonts.defaultObject());
        painter.setPen(kBlack);
        drawTextAt(painter, QFontMetrics(fonts.defaultObject()), r.left + 5, r.top + 5, text);
    }

    // The selected object gets three grips: the bottom-right corner and the middles of the right
    // and bottom edges.
    if (&object == state.selectedObject) {
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        const Rect grips[] = {
            {r.right - kGripSize, r.bottom - kGripSize, r.right, r.bottom},
            {r.right - kGripSize, cy - 3, r.right, cy + 3},
            {cx - 3, r.bottom - kGripSize, cx + 3, r.bottom},
        };
        for (const Rect& grip : grips) {
            painter.fillRect(grip.toQRect(), kBlack);
        }
    }
    painter.restore();
}

void PlanRenderer::Impl::drawValuePopup(QPainter& painter, const ViewState& state) const {
    const ValuePopupLayout& layout = state.popupLayout;
    drawBlackRoundedRect(painter, layout.frame);
    painter.save();
    painter.setPen(kWhite);
    const auto& values = state.popupObject->values;
    // Values without a cell, or cells without a value, are left out.
    const size_t count = std::min(values.size(), layout.cells.size());
    for (size_t i = 0; i < count; ++i) {
        const ValueEntry* entry = values[i].get();
        const Rect& cell = layout.cells[i];
        drawPicture(painter, entry->icon, cell);
        // Each caption is centred in a 25-pixel band under its cell, only when the cell's icon is
        // loaded.
        if (entry->icon.loaded) {
            const Rect band{cell.left, cell.bottom, cell.right, cell.bottom + kCaptionBand};
            placeCaption(painter, entry->text, 50, 50, band, &fonts.popup(), &objects.textLines());
        }
    }
    painter.restore();
}

}  // namespace vespin
