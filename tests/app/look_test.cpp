#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>

#include "app/look.hpp"
#include "window_test_support.hpp"

namespace tesselink {
namespace {

// Share of pixels that are drawn at all.
double Coverage(const QImage& image) {
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
  }
  return static_cast<double>(drawn) / (image.width() * image.height());
}

TEST(LookTest, EveryPictureIsDrawnSharpAtSingleAndDoubleScale) {
  for (int p = static_cast<int>(Picture::kApplication);
       p <= static_cast<int>(Picture::kApplySettings); ++p) {
    const QIcon icon = PictureIcon(static_cast<Picture>(p));
    ASSERT_FALSE(icon.isNull()) << "picture " << p;
    for (const qreal scale : {1.0, 2.0}) {
      const QPixmap pixmap = icon.pixmap(kSmallPictureSize, scale);
      // Drawn at the device's own resolution, not scaled up from a smaller picture.
      EXPECT_EQ(pixmap.size(), kSmallPictureSize * scale) << "picture " << p;
      EXPECT_GT(Coverage(pixmap.toImage()), 0.03) << "picture " << p << " at " << scale;
    }
  }
}

TEST(LookTest, EveryButtonCarriesAPicture) {
  WindowFixture fixture;
  TForm1& f = fixture.form();
  for (QPushButton* button : f.findChildren<QPushButton*>()) {
    if (button->parent()->objectName() == "qt_scrollarea_viewport") continue;
    EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
  }
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// Pictures of the four pages, for people to look at; nothing compares them.
TEST(LookTest, PicturesOfThePages) {
  WindowFixture fixture;
  TForm1& f = fixture.form();
  fixture.OpenProject(WriteProjectFile(MovingBandRecording(3), fixture.folder / "tour.tln"));
  const std::pair<QPushButton*, const char*> pages[] = {
      {Find<QPushButton>(f.Panel2, "BitBtn3"), "capture"},
      {Find<QPushButton>(f.Panel2, "BitBtn4"), "edit"},
      {Find<QPushButton>(f.Panel2, "BitBtn5"), "generate"},
      {Find<QPushButton>(f.Panel2, "BitBtn9"), "opensave"}};
  for (const auto& [button, name] : pages) {
    f.BitBtn3Click(button);
    QCoreApplication::processEvents();
    // The Edit page builds its strip a moment after it is shown.
    ASSERT_TRUE(
        WaitUntil([&f] { return !f.TabEdit->StripRequested() && !f.TabEdit->StripBuilding(); }));
    const QString file = QString::fromStdString(
        (ArtifactFolder() / (std::string("offscreen-") + name + ".png")).string());
    EXPECT_TRUE(f.grab().save(file)) << file.toStdString();
  }
  // The batch tiles editor, as a Shift-click on another thumbnail opens it.
  f.BitBtn3Click(Find<QPushButton>(f.Panel2, "BitBtn4"));
  TFormBatchEdit* batchEditor = Find<TFormBatchEdit>(f.TabEdit, "FormBatchEdit");
  batchEditor->Prepare({0, 2}, {"Arrow", "Select"});
  batchEditor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(batchEditor));
  const QString batch = QString::fromStdString((ArtifactFolder() / "offscreen-batch.png").string());
  EXPECT_TRUE(batchEditor->grab().save(batch));
  batchEditor->close();
}

}  // namespace
}  // namespace tesselink
