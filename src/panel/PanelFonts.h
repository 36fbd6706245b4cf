#pragma once

#include <QFont>
#include <QString>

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

    PanelFonts();

    const QFont& caption() const { return caption_; }
    const QFont& popup() const { return popup_; }
    const QFont& defaultObject() const { return defaultObject_; }

private:
    QFont caption_;
    QFont popup_;
    QFont defaultObject_;
};

}  // namespace vespin
