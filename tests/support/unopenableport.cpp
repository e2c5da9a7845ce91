// SPDX-License-Identifier: Apache-2.0
#include "tests/support/unopenableport.h"

#include "tests/support/testenv.h"

#include <QFile>
#include <QFileInfo>

// Prepares a port name that fails to open for one chosen cause. make() comes first: it sets port
// and made, and opener() and setUpProcess() act on made. Those two do something special just for
// Denied as root, where the program must run as another user.
bool UnopenablePort::make(Cause cause, const QString &pty)
{
    made = cause;
    switch (cause) {
    case Absent:
        port = pty + QStringLiteral("-absent");
        return true;
    case Held:
        port = pty;
        return holder.start(port);
    case File: {
        port = folder.filePath(QStringLiteral("notAPort"));
        QFile file(port);
        return folder.isValid() && file.open(QIODevice::WriteOnly);
    }
    case Denied: {
        // Mode 0755: a QTemporaryDir is private to its owner, and the other user must get through
        // it to reach the node.
        const QFileDevice::Permissions enter = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        port = folder.filePath(QStringLiteral("ttyDenied"));
        QFile node(port);
        if (!folder.isValid() || !QFile::setPermissions(folder.path(), enter) || !node.open(QIODevice::WriteOnly))
            return false;
        node.close();
        // The mode is cleared last, after the file has been created for writing.
        return QFile::setPermissions(port, {});
    }
    }
    return false;
}

QString UnopenablePort::name() const
{
    return port;
}

QStringList UnopenablePort::opener(const QString &program)
{
    if (made != Denied || !TestEnv::isRoot())
        return { program };
    const QString copy = folder.filePath(QFileInfo(program).fileName());
    // A copy from an earlier call is used again, since QFile::copy does not overwrite.
    if (!QFile::exists(copy) && !QFile::copy(program, copy))
        return {};
    return { QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), copy };
}

void UnopenablePort::setUpProcess(QProcess *process) const
{
    if (made != Denied || !TestEnv::isRoot())
        return;
    process->setProcessEnvironment(TestEnv::unprivilegedEnvironment(folder.path()));
    process->setWorkingDirectory(folder.path());
}
