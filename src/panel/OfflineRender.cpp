/*
 * Renders a configuration folder to an image without showing a window. It parses a size written as
 * "WxH" and a plan path of child indices such as "0/2". It then loads the folder into a parentless
 * PanelView of that size, collecting notifier messages as warnings, finds the plan along the path,
 * shows it and grabs the view. Failures return an empty image with an error text, and once a plan
 * is found the workers are stopped before the view is destroyed.
 */
#include "panel/OfflineRender.h"

#include <QFileInfo>
#include <QPixmap>
#include <QStringList>

#include "panel/PanelView.h"

namespace vespin {

namespace {

// Each side is limited to 1..16384 pixels.
constexpr int kMaxRenderSide = 16384;

// Only ASCII digits are accepted, so signs, spaces and empty text fail; a run of digits too large
// for int also fails through toInt.
std::optional<int> parseCount(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<QSize> parseRenderSize(const QString& text) {
    // Lower-cased first so "800X600" works; "800x600x2" gives three parts and is rejected, and
    // "0x600" fails the lower bound.
    const QStringList parts = text.toLower().split(QLatin1Char('x'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const std::optional<int> width = parseCount(parts[0]);
    const std::optional<int> height = parseCount(parts[1]);
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxRenderSide ||
        *height > kMaxRenderSide) {
        return std::nullopt;
    }
    return QSize(*width, *height);
}

std::optional<std::vector<int>> parsePlanPath(const QString& text) {
    std::vector<int> path;
    // An empty path names the root itself.
    if (text.isEmpty()) {
        return path;
    }
    // "0/2" gives {0, 2}; "0//2" or "-1" fails because an empty part or a sign is not a count.
    for (const QString& part : text.split(QLatin1Char('/'))) {
        const std::optional<int> index = parseCount(part);
        if (!index) {
            return std::nullopt;
        }
        path.push_back(*index);
    }
    return path;
}

Plan* planAtPath(Plan& root, const std::vector<int>& path) {
    Plan* plan = &root;
    for (int index : path) {
        // An index past a plan's children stops the walk with null; an empty path returns the
        // root.
        if (index < 0 || static_cast<size_t>(index) >= plan->children.size()) {
            return nullptr;
        }
        plan = plan->children[static_cast<size_t>(index)].get();
    }
    return plan;
}

OfflineRenderResult renderOffline(const QString& folder, const QSize& size,
                                  const std::vector<int>& planPath) {
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir()) {
        return {QImage(), QStringLiteral("not a folder: %1").arg(folder), {}};
    }
    QStringList warnings;
    PanelView view(nullptr, info.absoluteFilePath());
    // Set before initialUpdate so messages raised during the load land in warnings; the resize
    // comes first so the load sees the requested client area.
    view.runtime().setNotifier([&warnings](const QString& text) { warnings << text; });
    view.resize(size);
    view.initialUpdate();

    Plan* plan =
        view.runtime().root() != nullptr ? planAtPath(*view.runtime().root(), planPath) : nullptr;
    if (plan == nullptr) {
        // The path is rebuilt from the indices for the error text, so "0/2" is reported as given.
        QStringList parts;
        for (int index : planPath) {
            parts << QString::number(index);
        }
        return {QImage(), QStringLiteral("no plan at %1").arg(parts.join(QLatin1Char('/'))),
                warnings};
    }
    view.showPlan(plan);
    // Renders the widget off screen at its current size.
    QImage image = view.grab().toImage();
    // Stops the workers and waits for them before the view goes out of scope at return.
    view.runtime().stopWorkersAndWait();
    return {std::move(image), QString(), warnings};
}

}  // namespace vespin
