// SPDX-License-Identifier: Apache-2.0
// Records count writes of one module into a journal as fast as it can, as another face would at the same
// time; prints every failure and exits 1 after one.
// Usage: confdev-journalwriter FILE UID COUNT
#include "prj/journal/journal.h"
#include "prj/profile/profilecodec.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: confdev-journalwriter FILE UID COUNT\n");
        return 2;
    }
    Journal journal;
    QString error;
    if (!journal.open(args.at(1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    JournalRecord record;
    record.face = QStringLiteral("cli write");
    record.uid = args.at(2);
    record.model = QStringLiteral("QV-IOM-100");
    record.address = QStringLiteral("192.168.1.30");
    record.blocks = QStringList { QStringLiteral("uart") };
    record.after = ProfileCodec::factoryDefaults();
    record.after.hasEth = false;
    record.after.hasCan = false;
    record.ok = true;
    record.verified = true;
    const int count = args.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        // Every write gives the module another address, so that each event changes a field.
        record.after.uart.devAddr = 1 + i % 247;
        if (!journal.record(record, nullptr, &error)) {
            std::fprintf(stderr, "event %d: %s\n", i, qPrintable(error));
            return 1;
        }
    }
    return 0;
}
