// A Prompts that records every message box and answers questions and file dialogs from queues.
#pragma once

#include <QString>

#include <deque>
#include <vector>

#include "app/prompts.h"

namespace vq::test {

class ScriptedPrompts : public Prompts {
public:
    struct Message {
        QString text;
        QString title;
        MessageIcon icon = MessageIcon::None;
        bool question = false;
    };

    std::vector<Message> messages;
    std::deque<bool> answers;          // askYesNo; No when empty
    std::deque<QString> fileNames;     // open and save dialogs; cancelled when empty
    int fileDialogs = 0;
    QString lastFilter;

    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        messages.push_back({ToQString(text), ToQString(title), icon, false});
    }
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        messages.push_back({ToQString(text), ToQString(title), icon, true});
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString openFileName(QWidget*, const QString& filter, const QString&) override { return nextName(filter); }
    QString saveFileName(QWidget*, const QString& filter, const QString&) override { return nextName(filter); }

private:
    QString nextName(const QString& filter) {
        ++fileDialogs;
        lastFilter = filter;
        if (fileNames.empty()) return {};
        QString name = fileNames.front();
        fileNames.pop_front();
        return name;
    }
};

}  // namespace vq::test

#include "lang/caption_table.h"

namespace vq::test {

// A language whose text for every given key is the key in brackets, so a test can tell which
// caption a window used.
inline CaptionTable BracketCaptions(std::initializer_list<const char*> keys, const char* language = "english") {
    CaptionTable table;
    table.languageName = language;
    for (const char* key : keys) table.languageText += ToU16(std::string(key) + "=[" + key + "]\r\n");
    return table;
}

}  // namespace vq::test
