// SPDX-License-Identifier: Apache-2.0
#ifndef PLANPROBLEMTEXT_H
#define PLANPROBLEMTEXT_H

#include "prj/plan/writeplanner.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

// The planner's problems in the window's language: each names the modules (by nameOf) and the field. The
// planner's own texts are English, for confdev-cli.
class PlanProblemText
{
    Q_DECLARE_TR_FUNCTIONS(PlanProblemText)

public:
    using NameOf = std::function<QString(const QString &mcuUid)>;

    static QString text(const WritePlanner::Problem &problem, const NameOf &nameOf);
    // Why a module was left out of a plan of many ("已跳过：…").
    static QString skipped(const WritePlanner::Problem &problem);
    // Why count addresses from ipFrom cannot be given with profile's Ethernet block; empty when they can.
    static QString range(const Profile &profile, quint32 ipFrom, int count);
    // The caption of the block of a field ("eth.ip": "网口配置").
    static QString blockName(const QString &path);

private:
    static QString fieldName(const QString &path);
};

#endif // PLANPROBLEMTEXT_H
