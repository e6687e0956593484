// A Prompts that records every message box and answers questions and file dialogs from queues;
// a box can run code while it is "open".
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui_common/prompts.h"

namespace vq::test {

class ScriptedPrompts : public Prompts {
public:
    struct Message {
        std::u16string text;
        std::u16string title;
        MessageIcon icon = MessageIcon::None;
        bool question = false;
        bool yesIsDefault = false;   // askYesNoDefaultYes
        std::u16string action;       // offerAction: its action button, else empty
    };

    std::vector<Message> shown;
    std::deque<bool> yesNoAnswers;     // askYesNo; No when empty
    std::deque<QString> fileAnswers;   // open and save dialogs; an empty text, or none left, cancels
    std::vector<QString> openFilters, openFolders;
    int fileDialogs = 0;
    QString lastFilter;                // of the last open or save dialog
    std::function<void(const Message&)> whileOpen;  // runs while a (non-question) box is shown

    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon, false});
        if (whileOpen) {
            auto hook = whileOpen;
            hook(shown.back());
        }
    }
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon, true});
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    bool askYesNoDefaultYes(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        const bool answer = askYesNo(text, title, icon);
        shown.back().yesIsDefault = true;
        return answer;
    }
    // offerAction: answered from actionAnswers (the action when true); the close button when empty.
    std::deque<bool> actionAnswers;
    bool offerAction(std::u16string_view text, std::u16string_view title, MessageIcon icon,
                     std::u16string_view actionText, std::u16string_view closeText) override {
        shown.push_back({std::u16string(text), std::u16string(title), icon, false, false, std::u16string(actionText)});
        closeButtons.emplace_back(closeText);
        bool answer = false;
        if (!actionAnswers.empty()) {
            answer = actionAnswers.front();
            actionAnswers.pop_front();
        }
        return answer;
    }
    std::vector<std::u16string> closeButtons;  // of every offerAction, in order
    QString openFileName(QWidget*, const QString& filter, const QString& folder) override {
        openFilters.push_back(filter);
        openFolders.push_back(folder);
        return nextFile(filter);
    }
    std::vector<QString> saveSuggestions;  // what each save dialog was opened with
    QString saveFileName(QWidget*, const QString& filter, const QString& folder) override {
        saveSuggestions.push_back(folder);
        return nextFile(filter);
    }
    // The print dialog is not shown: it is counted, `onPrintDialog` may change its printer, and
    // the answer comes from printDialogAnswers (cancel when empty).
    int printDialogs = 0;
    std::deque<bool> printDialogAnswers;
    std::function<void(QPrintDialog&)> onPrintDialog;
    bool execPrintDialog(QPrintDialog& dialog) override {
        ++printDialogs;
        if (onPrintDialog) onPrintDialog(dialog);
        if (printDialogAnswers.empty()) return false;
        const bool answer = printDialogAnswers.front();
        printDialogAnswers.pop_front();
        return answer;
    }

    // How many boxes showed exactly `text`.
    int count(std::u16string_view text) const {
        int n = 0;
        for (const Message& m : shown) n += m.text == text ? 1 : 0;
        return n;
    }

    // askText: what was asked (a secret's answer is never kept here), answered from textAnswers;
    // an empty optional, or none left, cancels.
    struct TextQuestion {
        QString title, label, shown;
        bool secret = false;
    };
    std::vector<TextQuestion> textQuestions;
    std::deque<std::optional<QString>> textAnswers;
    bool askText(QWidget*, const QString& title, const QString& label, bool secret, QString& text) override {
        textQuestions.push_back({title, label, text, secret});
        if (textAnswers.empty() || !textAnswers.front()) {
            if (!textAnswers.empty()) textAnswers.pop_front();
            return false;
        }
        text = *textAnswers.front();
        textAnswers.pop_front();
        return true;
    }

private:
    QString nextFile(const QString& filter) {
        ++fileDialogs;
        lastFilter = filter;
        if (fileAnswers.empty()) return {};
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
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
