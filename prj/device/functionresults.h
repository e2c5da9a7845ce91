// SPDX-License-Identifier: Apache-2.0
#ifndef FUNCTIONRESULTS_H
#define FUNCTIONRESULTS_H

#include "prj/device/blockresult.h"
#include "prj/modbus/virmbfunction.h"

#include <QObject>

// The typed face of one function object: every sigMbRwAnalysisFinish becomes one BlockResult, the record
// copied out while the announcement is delivered, and every sigMbRequestEnded is passed on. Both come in
// the order the function object emits them: a request's result before its end.
class FunctionResults : public QObject
{
    Q_OBJECT
public:
    explicit FunctionResults(VirMbFunction *func, QObject *parent = nullptr);

    // One announcement as a result, the record copied out of pData (valid while it is delivered); false for a
    // function that names no block and is no command.
    static bool translate(int err, VirMbFunction::EFUNC func, const void *pData, const QString &mcuUid,
                          BlockResult *result);

signals:
    void result(const BlockResult &result);
    void requestEnded(const MB_DATA &curMbData, const QString &mcuUid);

private:
    void announce(int err, VirMbFunction::EFUNC func, void *pData, const QString &mcuUid);
};

#endif // FUNCTIONRESULTS_H
