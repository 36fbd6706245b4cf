/*
 * Runs chooseFont against FakeFontDialog, checking what the dialog is opened with and what the
 * descriptor and colour receive back at a given screen resolution. The colour is a packed integer
 * whose low byte is red, as the 0x0000ff and 0xff8000 checks show, while the dialog works with
 * QColor.
 */
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "edit/dialogs/FontDialog.h"

namespace vespin {
namespace {

using FakeDialog = test::FakeFontDialog;

TEST(FontDialogTest, ChooseFontConvertsPointsThroughScreenPixels) {
    FontDescriptor descriptor;
    descriptor.faceName = QStringLiteral("Arial");
    descriptor.height = -12;
    descriptor.quality = 1;
    uint32_t color = 0x0000ff;  // red

    FakeDialog dialog;
    QFont picked(QStringLiteral("DejaVu Sans"));
    picked.setPointSizeF(18);
    picked.setWeight(QFont::Bold);
    picked.setUnderline(true);
    dialog.answer = FontChoice{picked, QColor(0, 128, 255)};

    // The last argument is the resolution in dots per inch used for the conversions between points
    // and pixels.
    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    // -12 points: 16 pixels at 96 dpi, which the dialog shows as 12 points.
    EXPECT_DOUBLE_EQ(dialog.shownFont.pointSizeF(), 12.0);
    EXPECT_EQ(dialog.shownFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.shownColor, QColor(255, 0, 0));
    // 18 points: 24 pixels, stored back as a character height of 18.
    EXPECT_EQ(descriptor.height, -18);
    EXPECT_EQ(descriptor.weight, 700);
    EXPECT_EQ(descriptor.underline, 1);
    EXPECT_EQ(descriptor.italic, 0);
    EXPECT_EQ(descriptor.faceName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(descriptor.quality, 1) << "fields the dialog does not show are kept";
    // QColor(0,128,255) comes back with blue in the high byte and red in the low one.
    EXPECT_EQ(color, 0xff8000u);

    // At 120 dpi 10 points are 17 pixels, which come back as 10 points again.
    picked.setPointSizeF(10);
    dialog.answer = FontChoice{picked, QColor(0, 0, 0)};
    // 17 pixels at 120 dpi are 10.2 points, stored as a height of -10.
    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 120));
    EXPECT_EQ(descriptor.height, -10);
}

TEST(FontDialogTest, CancelledChoiceChangesNothing) {
    FontDescriptor descriptor;
    descriptor.faceName = QStringLiteral("Arial");
    descriptor.height = -16;
    const FontDescriptor before = descriptor;
    uint32_t color = 0x123456;
    FakeDialog dialog;
    // No answer is set, so the runner returns an empty optional, which chooseFont reports as false
    // after calling it once.
    EXPECT_FALSE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(descriptor, before);
    EXPECT_EQ(color, 0x123456u);
}

TEST(FontDialogTest, LongFaceNamesAreCut) {
    FontDescriptor descriptor;
    uint32_t color = 0;
    FakeDialog dialog;
    QFont picked(QString(40, QLatin1Char('x')));
    picked.setPointSize(10);
    dialog.answer = FontChoice{picked, QColor(0, 0, 0)};
    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    // The 40-character family name is cut to 31 characters.
    EXPECT_EQ(descriptor.faceName.size(), 31);
}

}  // namespace
}  // namespace vespin
