// SPDX-License-Identifier: Apache-2.0
#include "ui/profiletransfer.h"

#include "confdevlog.h"
#include "prj/device/deviceblocks.h"
#include "prj/profile/profilecodec.h"
#include "prj/profile/profilefile.h"
#include "ui/savedialog.h"
#include "ui/sessionsettings.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace {

// Carries a configuration between a module's data and a JSON file the user picks. Export goes from
// DEV_INFO through Profile and ProfileCodec to ProfileFile, and import takes the way back as far
// as a Profile. Each direction remembers its last folder under its own name, and failures are both
// logged or listed and shown in a box over the owner window.
const char *const logTag = "ui_profile";
// The names under which the file dialogs keep their last folder.
const QString exportDialog = QStringLiteral("profileExport");
const QString importDialog = QStringLiteral("profileImport");

QString fileFilter()
{
    // Borrows the class's tr(), since a free function has none of its own.
    return ProfileTransfer::tr("配置文件 (*.json);;所有文件 (*)");
}

} // namespace

ProfileTransfer::ProfileTransfer(QWidget *owner)
    : QObject(owner)
    , window(owner)
{
}

bool ProfileTransfer::exportEntry(const DEV_INFO &info)
{
    const QString path = SaveDialog::fileName(
        window, tr("导出设备配置"), SessionSettings::inFolder(exportDialog, info.mcuUid + QStringLiteral(".json")),
        fileFilter());
    if (path.isEmpty())
        return false;
    // Stored as soon as a file is chosen, so the folder is remembered even if the write then
    // fails.
    SessionSettings::setFolder(exportDialog, path);
    const Profile profile = DeviceBlocks::profileOf(info);
    bool withSecrets = false;
    // Passing true asks whether a full export would contain a secret; without one the question is
    // skipped. No is the default button, and that answer still exports, only without the secrets.
    if (ProfileCodec::holdsSecret(profile, true)) {
        withSecrets = QMessageBox::question(window, tr("导出设备配置"),
                                            tr("该设备的MQTT配置含有密码或设备密钥。是否写入文件？\n"
                                               "写入后文件只有当前用户可以读取。"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }
    QString error;
    // Here holdsSecret() gets the user's answer, so the writer learns whether this very text
    // contains a secret, not whether the module has one.
    if (!ProfileFile::write(path, ProfileCodec::toJson(profile, withSecrets),
                            ProfileCodec::holdsSecret(profile, withSecrets), &error)) {
        CDLOG_WARN(logTag) << "export profile failed:" << error;
        QMessageBox::warning(window, tr("错误"), tr("导出设备配置失败：%1").arg(error));
        return false;
    }
    CDLOG_INFO(logTag) << "export profile of" << info.mcuUid;
    return true;
}

bool ProfileTransfer::importProfile(Profile *profile)
{
    const QString path =
        QFileDialog::getOpenFileName(window, tr("导入配置"), SessionSettings::folder(importDialog), fileFilter());
    if (path.isEmpty())
        return false;
    SessionSettings::setFolder(importDialog, path);
    QByteArray text;
    QString error;
    QStringList errors;
    // Parsed into a local first, so that a file that fails halfway leaves the caller's profile as
    // it was.
    Profile read;
    if (!ProfileFile::read(path, &text, &error)) {
        errors << error;
    } else if (!ProfileCodec::fromJson(text, &read, &errors)) {
        // Only the number of errors is logged; their texts go to the box below.
        CDLOG_WARN(logTag) << "import profile refused:" << errors.size() << "errors";
    } else {
        CDLOG_INFO(logTag) << "import profile";
        *profile = read;
        return true;
    }
    QMessageBox::warning(window, tr("错误"), tr("配置文件有误，未导入：\n%1").arg(errors.join(QLatin1Char('\n'))));
    return false;
}
