/*
 * Stands in for the platform probe: each of the four overrides appends its short label to a shared
 * list and returns the string given to the constructor, so a test can check both the answers and
 * the order in which they were asked.
 */
#pragma once

#include "OS/platform_probe.h"

#include <QStringList>

// A platform that answers fixed values and records which of them were asked, in order.
class RecordingProbe final : public PlatformProbe {
public:
    RecordingProbe(QString system, QString processor, QString machine, QString distribution)
        : _system(std::move(system)), _processor(std::move(processor)), _machine(std::move(machine)),
          _distribution(std::move(distribution))
    {
    }

    QString system_identifier() const override { return ask(u"system", _system); }
    QString processor_name() const override { return ask(u"processor", _processor); }
    QString machine_type() const override { return ask(u"machine", _machine); }
    QString distribution_name() const override { return ask(u"distribution", _distribution); }

    QStringList asked() const { return _asked; }

private:
    QString ask(QStringView what, const QString &answer) const
    {
        _asked << what.toString();
        return answer;
    }

    QString _system, _processor, _machine, _distribution;
    // Mutable so the const overrides can record.
    mutable QStringList _asked;
};
