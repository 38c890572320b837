// The object template open dialog's preview: a template a sheet saved shows its stored picture
// and size, anything that is no picture shows "(None)"; the preview window stays within three
// quarters of the screen.

#include "EditingKit.h"
#include "OpenTemplate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(OpenTemplate, ATemplateShowsItsStoredPictureOtherFilesAPictureOrNone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("piece.qmt"));
    {
        editkit::TEditFixture f;
        f.Place(QStringLiteral("SRC"), 500, 400);
        f.Place(QStringLiteral("TAP"), 900, 420);
        f.Cad().SelectAll(0);
        ASSERT_TRUE(f.Sheet->SaveTemplate(saved));
    }
    const TTemplatePreview preview = LoadTemplatePreview(saved);
    ASSERT_FALSE(preview.Picture.isNull());
    EXPECT_TRUE(preview.PreviewEnabled);
    EXPECT_EQ(preview.Label,
              QStringLiteral(" (%1x%2)").arg(preview.Picture.width()).arg(preview.Picture.height()));
    EXPECT_TRUE(preview.PanelText.isEmpty());

    // The same bytes under a capital extension are read as a picture, which they are not.
    const QString capital = dir.filePath(QStringLiteral("x.QMT"));
    ASSERT_TRUE(QFile::copy(saved, capital));
    const QImage picture(16, 8, QImage::Format_RGB32);
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(png));
    const struct {
        QString File;
        const char* Label;
        bool Enabled;
    } cases[] = {
        {capital, "Picture:", false},
        {dir.filePath(QStringLiteral("missing.qmt")), "Picture:", false},
        {dir.path(), "Picture:", false},
        {png, " (16x8)", true},
    };
    for (const auto& c : cases) {
        const TTemplatePreview shown = LoadTemplatePreview(c.File);
        EXPECT_EQ(shown.Label, QLatin1String(c.Label)) << c.File.toStdString();
        EXPECT_EQ(shown.PreviewEnabled, c.Enabled) << c.File.toStdString();
        EXPECT_EQ(shown.PanelText, c.Enabled ? QString() : QStringLiteral("(None)")) << c.File.toStdString();
    }

    // The dialog: the panel follows the selection; the preview window fits the screen.
    TOpenTemplate dialog(nullptr, QStringLiteral("Object Template"));
    dialog.setDirectory(dir.path());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("PictureLabel"));
    auto* button = dialog.findChild<QToolButton*>(QStringLiteral("PreviewButton"));
    auto* panel = dialog.findChild<QLabel*>(QStringLiteral("PaintPanel"));
    ASSERT_TRUE(label && button && panel);
    EXPECT_EQ(panel->text(), QStringLiteral("(None)"));
    EXPECT_FALSE(button->isEnabled());
    emit dialog.currentChanged(saved);
    EXPECT_EQ(label->text(), preview.Label);
    EXPECT_TRUE(button->isEnabled());
    const std::unique_ptr<QDialog> window = dialog.MakePreviewWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Preview"));
    const QSize limit = QGuiApplication::primaryScreen()->availableSize() * 3 / 4;
    EXPECT_LE(window->width(), limit.width());
    EXPECT_LE(window->height(), limit.height());
    emit dialog.currentChanged(capital);
    EXPECT_EQ(panel->text(), QStringLiteral("(None)"));
    EXPECT_FALSE(button->isEnabled());
}

} // namespace
