#pragma once

// The only top-level window of the panel: frameless and full screen, it holds the
// panel view and keeps an icon in the notification area for its whole life. With
// the resident setting on, the panel can hide into the notification area and come
// back (icon click, second start, Previous object of the root); while it is shown,
// a media-centre window on the same desktop is kept minimised. A close request
// that reaches the frame runs the view's orderly stop first, so that the workers
// end before the view goes, whatever menu, dialog or message box is open. A
// Backspace or Browser Back typed in one of those is the same close request as on
// the view, unless it goes to a text entry, where it deletes a character.
// User-interface thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/MediaCentreWindow.h"

class QSystemTrayIcon;

namespace vespin {

class PanelView;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    using TrayAvailability = std::function<bool()>;

    static constexpr char kAppTitle[] = "Vespin";
    static constexpr char kDefaultDocumentTitle[] = "Sans titre";

    // Takes the view (it becomes the frame's child). A null media-centre window
    // means the platform's lookup.
    explicit MainWindow(PanelView* view, std::unique_ptr<MediaCentreWindow> mediaCentre = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the frame full screen and runs the view's first update once the view
    // has its final size.
    void start();

    PanelView* view() const { return view_; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    bool panelShown() const { return panelShown_ != 0; }

    // Hides a shown panel into the notification area or brings a hidden one back;
    // the window follows when command 1333 is handled.
    void togglePanelVisibility();

    // Whether the desktop has a notification area (checked at each hiding: without
    // one, the frame is minimised instead so that it can always come back). Tests
    // replace the check.
    void setTrayAvailability(TrayAvailability available);

signals:
    // The frame has closed for good: the program ends.
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTrayNotification(int reason);
    void onSecondStart();
    void applyPanelShown();
    void showFullScreenNow();
    void setDocumentTitle(const QString& title);
    enum class SizeWait { UntilFullScreen, None };
    void runInitialUpdate(SizeWait wait);

    PanelView* view_;
    std::unique_ptr<MediaCentreWindow> mediaCentre_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    TrayAvailability trayAvailable_;
    int panelShown_ = 1;
    bool started_ = false;
    bool initialUpdateDone_ = false;
};

}  // namespace vespin
