#pragma once

#include <QFont>
#include <QString>
#include <optional>

namespace vespin {

// The fonts the panel draws with when an object has none of its own. Every one is
// "Comic Sans MS" (served by Comic Neue where the former is not installed, else a
// sans font), cell height in pixels.
class PanelFonts {
public:
    static constexpr int kCaptionHeight = 14;
    static constexpr int kPopupHeight = 16;
    static constexpr int kDefaultObjectHeight = 14;
    static constexpr int kProgressHeight = 18;
    static constexpr int kHintHeight = 16;

    // The panel's font family.
    static const QString& family();
    // Makes "Comic Sans MS" resolve to an installed font; safe to call often.
    static void installSubstitutions();
    // A panel font of that cell height, normal weight.
    static QFont panelFont(int cellHeight);

    // Makes no font yet: the first one made sets up the font database, which the
    // panel does while its loading pauses, not while its window is made.
    PanelFonts() = default;

    // Makes the fonts now if they are not yet (the accessors make them on first use).
    void prepare() const;
    // Whether the fonts are made.
    bool ready() const { return fonts_.has_value(); }
    const QFont& caption() const { return made().caption; }
    const QFont& popup() const { return made().popup; }
    const QFont& defaultObject() const { return made().defaultObject; }
    const QFont& progress() const { return made().progress; }

private:
    struct Fonts {
        QFont caption;
        QFont popup;
        QFont defaultObject;
        QFont progress;
    };
    const Fonts& made() const;

    mutable std::optional<Fonts> fonts_;
};

}  // namespace vespin
