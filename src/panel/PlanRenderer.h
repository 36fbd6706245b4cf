#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/Rect.h"

class QFont;
class QPainter;

namespace vespin {

class ObjectRenderCache;
class Picture;
class PanelFonts;
class PanelPictures;
class Plan;
struct ViewState;

// The two off-screen surfaces of a prepared plan: the background drawn once, and the
// plan composed over it for each paint.
struct PlanSurfaces {
    Rect rect;  // the screen rectangle they were made for
    QImage compose;
    QImage background;
    uint64_t lastUse = 0;  // when the plan was last prepared or shown
};

// Draws the panel: the current plan through its two off-screen surfaces, the
// progress screen, the sleep screen, the edit-mode overlay and the value popup.
// Everything is drawn in plan (client) coordinates. Owned by the view and used on
// the user-interface thread only.
class PlanRenderer {
public:
    using Clock = std::function<QDateTime()>;

    // Decodes the built-in pictures and creates the built-in fonts.
    PlanRenderer();
    ~PlanRenderer();
    PlanRenderer(const PlanRenderer&) = delete;
    PlanRenderer& operator=(const PlanRenderer&) = delete;

    // How many bytes of surfaces the renderer keeps by default: 7 plans at 1920 x
    // 1080, 27 at 1024 x 600.
    static constexpr qint64 kSurfaceBudget = qint64(128) << 20;

    // Builds the plan's compose and background surfaces for a screen rectangle;
    // nothing happens when they already exist for that rectangle. The renderer keeps
    // them, keyed by the plan's uid. A background picture read from a file is not
    // kept once scaled: its file is decoded again if the rectangle changes.
    // Surfaces beyond the budget go, those of the plans least recently prepared
    // first, but never this plan's nor those of the plan painted last: a plan
    // whose surfaces went is prepared again when next shown.
    void preparePlan(Plan& plan, const Rect& rect) const;
    void setSurfaceBudget(qint64 bytes);
    // A background surface made ahead of time for the plan at that rectangle (the
    // loading's early decoding of the root): the next preparation takes it instead
    // of decoding and scaling the plan's picture when it is for that plan at that
    // rectangle, and drops it either way.
    void offerBackground(const Plan& plan, const Rect& rect, QImage surface);
    // The background surface of a plan whose picture is loaded: the picture scaled
    // to the rectangle. Any thread may call it.
    static QImage backgroundSurface(const Picture& picture, const Rect& rect);
    // The plan's surfaces, or null when it was not prepared.
    const PlanSurfaces* surfacesOf(const Plan& plan) const;
    // Drops the surfaces of one plan (its background changed, or it goes), or of
    // every plan (the tree goes).
    void forgetSurfaces(const Plan& plan);
    void forgetSurfaces();

    // The fonts and pictures the objects are drawn with, by object uid: the plan
    // refresh fills it, the view drops an object's entry when the object is removed
    // and every entry when the tree goes.
    ObjectRenderCache& objectCache();
    const ObjectRenderCache& objectCache() const;

    // Redraws the clip area of the plan into its compose surface: background,
    // objects meeting the clip, edit-mode overlay, value popup. Nothing while the
    // view is not ready or the plan has no surfaces.
    void compose(Plan& plan, const Rect& clip, const ViewState& state) const;

    // The view's paint handler: the sleep screen, the progress screen or the
    // current plan, copied to the painter from its compose surface. Outside edit
    // mode and without a value popup the surface keeps what the last paint composed,
    // with the look of each object (everything its drawing reads): a paint redraws
    // only the objects whose look changed, over their old and new rectangles, so an
    // unchanged plan costs one copy. In edit mode or with the popup open, the clip is
    // composed again at each paint.
    void paint(QPainter& painter, const Rect& clip, const ViewState& state) const;

    // Draws one line placed by percentages inside the rectangle, in the painter's
    // current pen colour; the font, when given, is used for this call only.
    // Nothing is drawn unless the guard picture is loaded.
    void drawCaption(QPainter& painter, const QString& text, int hPercent, int vPercent,
                     const Rect& rect, const QFont* font, const Picture& guard) const;

    // Replaces the sleep picture by a picture file; a file that cannot be decoded
    // leaves no sleep picture (plain white sleep screen). Returns true when decoded.
    bool setSleepPicture(const QString& path);
    // Back to the built-in sleep picture.
    void resetSleepPicture();

    PanelPictures& pictures();
    const PanelPictures& pictures() const;
    const PanelFonts& fonts() const;

    // The clock that Date and Time objects show; the local clock by default.
    void setClock(Clock clock);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vespin
