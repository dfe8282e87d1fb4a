// Keyboard access checks shared by the window tests: the mnemonic of a text
// and the clashes among the texts and shortcuts a user reaches at one time.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vexmon::test {

// The lower-case letter after the first single '&' ("&&" is a plain '&'), or a null character.
inline QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// "Letter: text, text" for each mnemonic that more than one of the texts uses.
inline QStringList mnemonicClashes(const QStringList& texts)
{
    QMap<QChar, QStringList> byLetter;
    for (const QString& text : texts) {
        if (const QChar letter = mnemonicOf(text); !letter.isNull()) byLetter[letter].append(text);
    }
    QStringList clashes;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        if (it.value().size() > 1) clashes.append(QString(it.key()) + QStringLiteral(": ") + it.value().join(u", "));
    }
    return clashes;
}

// Every menu of the bar, its submenus included: a clash of mnemonics among the
// bar's titles or within one menu, or one shortcut on two commands.
inline QStringList menuBarClashes(const QMenuBar& bar)
{
    QStringList clashes;
    QMap<QString, QString> shortcutOwners;
    QStringList titles;
    QList<const QMenu*> menus;
    for (const QAction* entry : bar.actions()) {
        if (entry->menu() == nullptr) continue;
        titles.append(entry->text());
        menus.append(entry->menu());
    }
    for (const QString& clash : mnemonicClashes(titles)) clashes.append(QStringLiteral("menu bar ") + clash);
    while (!menus.isEmpty()) {
        const QMenu* menu = menus.takeFirst();
        QStringList texts;
        for (const QAction* entry : menu->actions()) {
            if (entry->isSeparator()) continue;
            texts.append(entry->text());
            if (entry->menu() != nullptr) menus.append(entry->menu());
            for (const QKeySequence& key : entry->shortcuts()) {
                const QString name = key.toString();
                const QString owner = shortcutOwners.value(name);
                if (!owner.isEmpty() && owner != entry->text())
                    clashes.append(QStringLiteral("shortcut %1: %2, %3").arg(name, owner, entry->text()));
                shortcutOwners.insert(name, entry->text());
            }
        }
        for (const QString& clash : mnemonicClashes(texts)) clashes.append(menu->title() + u' ' + clash);
    }
    return clashes;
}

// The texts with mnemonics that the widget shows now: buttons, group boxes and
// labels that lead to a field.
inline QStringList shownMnemonicTexts(const QWidget& top)
{
    QStringList texts;
    for (const QAbstractButton* button : top.findChildren<QAbstractButton*>()) {
        if (button->isVisible()) texts.append(button->text());
    }
    for (const QGroupBox* group : top.findChildren<QGroupBox*>()) {
        if (group->isVisible()) texts.append(group->title());
    }
    for (const QLabel* label : top.findChildren<QLabel*>()) {
        if (label->isVisible() && label->buddy() != nullptr) texts.append(label->text());
    }
    return texts;
}

}  // namespace vexmon::test
