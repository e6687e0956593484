// The "Indeks" help command (through a viewer seam), the shipped help pages, and the about box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QXmlStreamReader>

#include <filesystem>

#include "app_env/about.h"
#include "lang/ui/help.h"
#include "lang/ui/about_box.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

namespace fs = std::filesystem;

const std::string kHelpSource = std::string(VQ_SOURCE_DIR) + "/help";

class RecordingViewer : public HelpViewer {
public:
    bool open(const QUrl& url) override {
        urls.push_back(url);
        return accepts;
    }
    std::vector<QUrl> urls;
    bool accepts = true;
};

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        ASSERT_EQ(w.form->startupResult(), StartupResult::Ready);
        w.form->helpViewer = &viewer;
        w.form->installedDataFolder = kHelpSource;
        w.prompts.shown.clear();
    }
    StartedWindow w;
    RecordingViewer viewer;
};

TEST_F(HelpTest, FileOfTheLanguageHandedToTheViewer) {
    const std::pair<const char*, const char*> cases[] = {
        {"polski", "VQ-SERVICE HELP-PL.html"}, {"Polski", "VQ-SERVICE HELP-EN.html"},
        {"english", "VQ-SERVICE HELP-EN.html"}};
    for (const auto& [language, file] : cases) {
        viewer.urls.clear();
        w.form->captions.languageName = language;
        w.form->helpIndexAction->trigger();
        ASSERT_EQ(viewer.urls.size(), 1u) << language;
        EXPECT_EQ(viewer.urls[0], QUrl::fromLocalFile(QString::fromStdString(kHelpSource + "/" + file))) << language;
    }
    EXPECT_TRUE(w.prompts.shown.empty());
}

TEST_F(HelpTest, WorkingFolderCopyComesFirst) {
    fs::copy_file(kHelpSource + "/VQ-SERVICE HELP-EN.html", w.dir.file("VQ-SERVICE HELP-EN.html"));
    w.form->helpIndexAction->trigger();
    ASSERT_EQ(viewer.urls.size(), 1u);
    EXPECT_EQ(fs::canonical(viewer.urls[0].toLocalFile().toStdString()),
              fs::canonical(w.dir.file("VQ-SERVICE HELP-EN.html")));
}

TEST_F(HelpTest, MessageNamesTheFileNoViewerOpened) {
    viewer.accepts = false;
    w.form->helpIndexAction->trigger();
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_NE(w.prompts.shown[0].text.find(ToU16(kHelpSource + "/VQ-SERVICE HELP-EN.html")), std::u16string::npos);
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);

    // No help file anywhere: the message names the file looked for.
    w.prompts.shown.clear();
    viewer.urls.clear();
    w.form->installedDataFolder.clear();
    w.form->captions.languageName = "polski";
    w.form->helpIndexAction->trigger();
    EXPECT_TRUE(viewer.urls.empty());
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_NE(w.prompts.shown[0].text.find(u"VQ-SERVICE HELP-PL.html"), std::u16string::npos);
}

// Both pages are well-formed (they parse as XML), say their language, and cover every topic.
TEST(HelpPages, WellFormedAndComplete) {
    const std::pair<const char*, const char*> pages[] = {{"VQ-SERVICE HELP-PL.html", "pl"},
                                                         {"VQ-SERVICE HELP-EN.html", "en"}};
    for (const auto& [name, language] : pages) {
        QFile file(QString::fromStdString(kHelpSource + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("<!DOCTYPE html>")) << name;
        QXmlStreamReader xml(bytes);
        QStringList ids;
        QString htmlLanguage, title;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QStringLiteral("html")) htmlLanguage = xml.attributes().value("lang").toString();
            if (xml.attributes().hasAttribute("id")) ids << xml.attributes().value("id").toString();
            if (xml.name() == QStringLiteral("title")) title = xml.readElementText();
            if (xml.name() == QStringLiteral("link")) {
                const std::string sheet = xml.attributes().value("href").toString().toStdString();
                EXPECT_TRUE(fs::is_regular_file(kHelpSource + "/" + sheet)) << name << " links " << sheet;
            }
        }
        EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString() << " at line "
                                     << xml.lineNumber();
        EXPECT_EQ(htmlLanguage, QString::fromLatin1(language));
        EXPECT_TRUE(title.contains(QStringLiteral("VQ-SERVICE")));
        for (const char* id : {"connect", "download", "review", "criteria", "passing-on", "live", "device",
                               "languages", "files"})
            EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << name << " lacks #" << id;
        const QString text = QString::fromUtf8(bytes);
        for (const char* word : {"bluetoothctl", "vq_devices", "kryteria", "lang_choosed", ".csv", "~/VQ-SERVICE",
                                 "--workdir", ".efeed"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << name << " lacks " << word;
    }
}

TEST(AboutBox, LinesAndPlace) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    std::error_code ec;
    const QString folder = QString::fromStdString(fs::current_path(ec).string());
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
        if (!about) return;
        ran = true;
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About VQ-SERVICE")) << "the English program's title";
        EXPECT_EQ(about->size(), QSize(232, 240));
        EXPECT_EQ(about->aboutText->geometry(), QRect(24, 8, 185, 186));
        const QStringList lines = about->aboutText->toPlainText().split(u'\n');
        const QStringList expected = {QStringLiteral("VQ-SERVICE version 7.72 %1\u2011bit").arg(sizeof(void*) * 8),
                                      "",
                                      QString::fromLatin1(kMakerNotice),
                                      "",
                                      QStringLiteral("e-mail: ") + QString::fromLatin1(kContactAddress),
                                      "",
                                      QStringLiteral("Program directory:"),
                                      folder};
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(about->pos(), QPoint(f.x() + (f.width() - 232) / 2, f.y() + 200));
        // The version line may wrap, but never inside the word size.
        const QTextBlock version = about->aboutText->document()->firstBlock();
        const QString wordSize = QStringLiteral("%1\u2011bit").arg(sizeof(void*) * 8);
        bool whole = false;
        for (int i = 0; i < version.layout()->lineCount(); ++i) {
            const QTextLine line = version.layout()->lineAt(i);
            whole = whole || version.text().mid(line.textStart(), line.textLength()).contains(wordSize);
        }
        EXPECT_TRUE(whole) << version.text().toStdString();
        about->okButton->click();
        EXPECT_FALSE(about->isVisible());
    });
    f.aboutAction->trigger();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vq::test::mw
