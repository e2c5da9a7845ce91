// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICTEXT_H
#define TRAFFICTEXT_H

#include "comm/traffic/trafficframe.h"
#include "prj/traffic/trafficrow.h"

#include <QString>

// The recorded frames as text lines, one per frame, the format of confdev-cli --trace, of the traffic
// view's copy and of its "save as text". Fields, separated by one tab, none of them empty:
//   time       local time with milliseconds, "2026-01-05 09:30:07.123"
//   direction  send | receive
//   transport  serial | udp
//   where      the serial port; for udp "source:port -> destination:port", the tool's side being the
//              adapter's address; "-" where the port does not know it
//   module     the module's 24-digit id (udp) or Modbus address (serial); "-" where unknown
//   function   read | write | save | restart | ascii-to-rtu | unknown | -
//   start      the first register, "0xA000"; "-" where the frame does not say
//   count      registers, decimal; "-"
//   result     ok | exception N | time-out | late-answer-dropped | invalid | - (a request)
//   bytes      the frame in hex, bytes separated by a blank, each masked byte as "**"; "-" for none
// A datagram with several blocks lists each block's function, start, count and result separated by ",".
class TrafficText
{
public:
    static QString line(const TrafficFrame &frame);
    static QString line(const TrafficFrame &frame, const TrafficRow &row);

    static QString time(qint64 msecsSinceEpoch);
    static QString where(const TrafficFrame &frame, const QString &arrow = QStringLiteral("->"));
    static QString start(const TrafficRow &row);
    static QString count(const TrafficRow &row);
    // A register address as the start field writes it, "0xA000".
    static QString address(int registerAddress);
    // The bytes in hex, the first maxBytes of them (all for -1); count bytes from first.
    static QString hex(const TrafficRow &row, int maxBytes = -1);
    static QString hex(const TrafficRow &row, int first, int count);
};

#endif // TRAFFICTEXT_H
