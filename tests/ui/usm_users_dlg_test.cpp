// "SNMPv3 Users": entries written to a file only its owner may read, and a
// stored passphrase never shown back yet kept when left alone.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "config/usm_users.h"
#include "ui/gui_application.h"
#include "ui/usm_users_dlg.h"

namespace vexmon {
namespace {

// One constant serves both the typing and the two read-backs, so the last comparison shows that
// the stored text survived a save in which nobody typed it.
constexpr char kSecret[] = "a passphrase of ours";

// Two dialogs work on one path in turn. After each accept the file is read again with
// readUsmUsersFile, so the checks are about what reached the disk, not what the widgets hold.
TEST(UsmUsersDlgTest, WritesTheFileForItsOwnerAndNeverShowsAPassphraseBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usm-users.ini"));
    {
        // This block destroys the first dialog before the file is checked, so the second can learn
        // about the user from the file alone.
        CUsmUsersDlg dialog(path);
        dialog.addButton()->click();
        dialog.nameEdit()->setText(QStringLiteral("ops"));
        dialog.authList()->setCurrentText(QStringLiteral("SHA-256"));
        dialog.authPassphraseEdit()->setText(QLatin1String(kSecret));
        dialog.privList()->setCurrentText(QStringLiteral("AES"));
        dialog.privPassphraseEdit()->setText(QStringLiteral("another one of ours"));
        // The picture is optional and taken before accept, while the fields are still filled in.
        // Its result is not checked, so a failed save does not fail the test.
        if (!qEnvironmentVariableIsEmpty("VEXMON_SCREENSHOT_DIR")) {
            dialog.grab().save(qEnvironmentVariable("VEXMON_SCREENSHOT_DIR") + QStringLiteral("/usm-users.png"));
        }
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    UsmUsersRead read = readUsmUsersFile(path);
    ASSERT_EQ(read.status, UsmFileStatus::Read);
    ASSERT_EQ(read.entries.size(), 1);
    EXPECT_EQ(read.entries[0].authPassphrase, QLatin1String(kSecret));
    EXPECT_EQ(read.entries[0].privProtocol, QStringLiteral("AES"));

    // Opened again: the passphrase field is empty, the protocol kept; OK keeps the secret.
    CUsmUsersDlg again(path);
    EXPECT_EQ(again.userList()->count(), 1);
    EXPECT_TRUE(again.authPassphraseEdit()->text().isEmpty());
    EXPECT_EQ(again.authPassphraseEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again.authList()->currentText(), QStringLiteral("SHA-256"));
    // Only the engine ID changes here. The passphrase field stays empty, so the save has to treat
    // empty as "unchanged" and not as a new, empty passphrase.
    again.engineIdEdit()->setText(QStringLiteral("80007ed90501020304"));
    again.accept();
    read = readUsmUsersFile(path);
    ASSERT_EQ(read.entries.size(), 1);
    EXPECT_EQ(read.entries[0].authPassphrase, QLatin1String(kSecret));
    EXPECT_EQ(read.entries[0].engineId, QStringLiteral("80007ed90501020304"));

    // A users file others may read is refused; the dialog's write makes it private again.
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // The content is the same as in the successful read above, so the mode alone causes the
    // refusal.
    EXPECT_EQ(readUsmUsersFile(path).status, UsmFileStatus::Unsafe);
}

TEST(UsmUsersDlgTest, RemovedUserLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usm-users.ini"));
    // The file is written directly, without a dialog, so that removal is tested on entries the
    // dialog did not create.
    ASSERT_TRUE(writeUsmUsersFile(
        path, {UsmUserEntry{.section = QStringLiteral("a")}, UsmUserEntry{.section = QStringLiteral("b#2")}}));
    CUsmUsersDlg dialog(path);
    ASSERT_EQ(dialog.userList()->count(), 2);
    dialog.userList()->setCurrentRow(0);
    dialog.removeButton()->click();
    dialog.accept();
    const UsmUsersRead read = readUsmUsersFile(path);
    ASSERT_EQ(read.entries.size(), 1);
    // The remaining section keeps its name "b#2" after the removal, while userName() gives the
    // part before the "#", here "b".
    EXPECT_EQ(read.entries[0].section, QStringLiteral("b#2"));
    EXPECT_EQ(read.entries[0].userName(), QStringLiteral("b"));
}

}  // namespace
}  // namespace vexmon
