#pragma once

// Renders what the panel would show for a configuration folder, without devices
// and without a screen (the vespin-cfg "render" command and the tests). Needs a
// QApplication; user-interface thread only.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vespin {

class Plan;

struct OfflineRenderResult {
    QImage image;          // null on failure
    QString error;         // why it failed, empty on success
    QStringList warnings;  // what the loading told the user
};

// "WxH" with both numbers from 1 to 16384; nothing when malformed.
std::optional<QSize> parseRenderSize(const QString& text);

// "0/2": child indices from the root, separated by "/"; empty for the root itself.
// Nothing when a part is not a number of 0 or more.
std::optional<std::vector<int>> parsePlanPath(const QString& text);

// The plan at the path under the root, or null when an index is out of range.
Plan* planAtPath(Plan& root, const std::vector<int>& path);

// Loads the folder's configuration into a panel view of the given size, shows the
// plan at the path and grabs the result.
OfflineRenderResult renderOffline(const QString& folder, const QSize& size,
                                  const std::vector<int>& planPath);

}  // namespace vespin
