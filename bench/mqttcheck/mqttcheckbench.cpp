// SPDX-License-Identifier: Apache-2.0
#include "prj/mqtt/mqttcheck.h"
#include "tests/support/mosquittobroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <mosquitto.h>

namespace {

// The MQTT block of module k: one broker and one login for all, a publish topic of its own.
MQTT_CONF_V1 block(quint16 port, int k)
{
    // Server, port and login are the same for each k; only the client id and the topic differ.
    // That is what the shared runs rest on, and asDevices turns to the client id instead.
    MQTT_CONF_V1 conf;
    conf.enable = true;
    conf.pubMode = MQTT_CONF_V1::PUB_PERIODIC;
    conf.pubIntervalSec = 1.0f;
    conf.serverAddr = QStringLiteral("127.0.0.1");
    conf.serverPort = port;
    conf.userName = QStringLiteral("site");
    conf.password = QStringLiteral("site-password");
    conf.clientId = QStringLiteral("module-%1").arg(k);
    conf.pubTopic = QStringLiteral("site/%1/data").arg(k);
    return conf;
}

// Milliseconds of one MqttCheck over targets, or -1 when a step failed.
double checkOnce(const QList<MqttCheck::Target> &targets, const MqttCheck::Options &options)
{
    MqttCheck check;
    QEventLoop loop;
    // Connected before start(), so the signal that ends the loop cannot be missed. When start()
    // refuses, the loop is not entered, as nothing would be there to end it.
    QObject::connect(&check, &MqttCheck::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!check.start(targets, options))
        return -1;
    loop.exec();
    // Read before the results are looked at, so only the check itself is timed. One failed target
    // makes the whole run count as failed.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    for (const MqttCheck::Result &r : check.results()) {
        if (!r.ok)
            return -1;
    }
    return ms;
}

// The reference: libmosquitto as its own examples drive it, blocking in mosquitto_loop, one connection after
// the other: CONNECT, SUBSCRIBE, DISCONNECT, each waited for.
struct Reference
{
    // Set by the callbacks, which run inside mosquitto_loop() on the calling thread, so plain
    // bools are enough.
    bool connacked = false;
    bool subacked = false;
};

// Takes the shape of the check it is compared with: for 40 modules, shared means one connection
// with 40 subscriptions, otherwise 40 connections with one each. Returns milliseconds, or -1 on
// failure, as checkOnce() does.
double referenceOnce(quint16 port, int modules, bool shared)
{
    QElapsedTimer clock;
    clock.start();
    const int connections = shared ? 1 : modules;
    for (int c = 0; c < connections; ++c) {
        Reference state;
        // The address of state comes back to the callbacks as their second argument. They are
        // plain C function pointers and can capture nothing, so state has to outlive mosq.
        mosquitto *mosq = mosquitto_new(QStringLiteral("reference-%1").arg(c).toUtf8().constData(), true, &state);
        mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_username_pw_set(mosq, "site", "site-password");
        mosquitto_connect_callback_set(
            mosq, [](mosquitto *, void *s, int rc) { static_cast<Reference *>(s)->connacked = rc == 0; });
        mosquitto_subscribe_callback_set(
            mosq, [](mosquitto *, void *s, int, int, const int *) { static_cast<Reference *>(s)->subacked = true; });
        // Takes the flag by reference, so it sees the change a callback makes during
        // mosquitto_loop(). Each turn waits up to 100 ms for traffic, and an error from the loop
        // ends the wait with false.
        const auto until = [mosq](const bool &done) {
            while (!done) {
                if (mosquitto_loop(mosq, 100, 1) != MOSQ_ERR_SUCCESS)
                    return false;
            }
            return true;
        };
        // mosquitto_connect() returns before the broker has answered the login, hence the wait. A
        // refused login leaves connacked false, so the wait then ends only when the loop reports
        // an error.
        if (mosquitto_connect(mosq, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS || !until(state.connacked)) {
            std::fprintf(stderr, "mqttcheckbench: the reference login %d of %d failed\n", c, connections);
            mosquitto_destroy(mosq);
            return -1;
        }
        const int topics = shared ? modules : 1;
        for (int k = 0; k < topics; ++k) {
            // Cleared for each topic; otherwise the answer to the previous subscription would end
            // the next wait at once.
            state.subacked = false;
            mosquitto_subscribe(mosq, nullptr, QStringLiteral("site/%1/data").arg(shared ? k : c).toUtf8().constData(),
                                0);
            if (!until(state.subacked)) {
                mosquitto_destroy(mosq);
                return -1;
            }
        }
        mosquitto_disconnect(mosq);
        // One more turn of the loop gives the DISCONNECT a chance to go out before the client is
        // destroyed.
        mosquitto_loop(mosq, 100, 1);
        mosquitto_destroy(mosq);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// low and high are the quartiles, not the extremes, so a few slow rounds do not widen the range.
struct Figures
{
    double median = 0;
    double low = 0;
    double high = 0;
};

// Three warm-up runs come first, and their results, failures included, are dropped. A failure in a
// measured round ends the program, so a -1 never gets in among the times.
Figures measure(int rounds, const std::function<double()> &once)
{
    QVector<double> ms;
    for (int i = 0; i < 3; ++i)
        once();
    for (int i = 0; i < rounds; ++i) {
        const double m = once();
        if (m < 0) {
            std::fprintf(stderr, "mqttcheckbench: a check failed\n");
            std::exit(1);
        }
        ms.append(m);
    }
    std::sort(ms.begin(), ms.end());
    // With 100 rounds these are the sorted values at 50, 25 and 75. With a single round all three
    // indexes are 0, which is why rounds must be at least 1.
    return { ms[ms.size() / 2], ms[ms.size() / 4], ms[ms.size() * 3 / 4] };
}

void row(const char *what, const Figures &f)
{
    std::printf("| %s | %.2f | %.2f .. %.2f |\n", what, f.median, f.low, f.high);
}

} // namespace

int main(int argc, char *argv[])
{
    // The diagnostic log of every step would time the console.
    QLoggingCategory::setFilterRules(QStringLiteral("log=false"));
    QCoreApplication app(argc, argv);
    int rounds = 100;
    const QStringList args = QCoreApplication::arguments();
    const int at = int(args.indexOf(QStringLiteral("--rounds")));
    // Index 0 is the program's own name, and the option counts only with a value after it. Text
    // that is no number becomes 0 and is raised to 1.
    if (at > 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());
    constexpr int modules = 40;

    MosquittoBroker broker;
    if (!broker.addUser(QStringLiteral("site"), QStringLiteral("site-password")) || !broker.start()) {
        std::fprintf(stderr, "mqttcheckbench: %s\n", qPrintable(broker.lastError()));
        return 1;
    }
    const quint16 port = broker.port();
    // Needed once before the first mosquitto_new() in referenceOnce().
    mosquitto_lib_init();

    QList<MqttCheck::Target> one = { { QStringLiteral("3a0c1b2d4e5f60718293a4b5"), block(port, 0) } };
    // The server by name: the resolve step asks the system's resolver (here /etc/hosts).
    QList<MqttCheck::Target> byName = one;
    // byName holds its own copy from here on, so one keeps the numeric address.
    byName.first().conf.serverAddr = QStringLiteral("localhost");
    QList<MqttCheck::Target> site;
    for (int k = 0; k < modules; ++k)
        site.append({ QStringLiteral("3a0c1b2d4e5f6071829300%1").arg(k, 2, 10, QLatin1Char('0')), block(port, k) });
    // Each module's own client id as its login: one connection a module.
    MqttCheck::Options asDevices;
    asDevices.asDevice = true;

    std::printf("MQTT check against mosquitto on 127.0.0.1:%u, %d rounds each (after 3 warm-up rounds)\n\n", port,
                rounds);
    // Asks MqttCheck how it would group the same 40 targets, so the table can be read against the
    // real number of connections.
    std::printf("%d modules share one broker and login: %lld connection(s) for the check; as devices, %lld\n\n",
                modules, static_cast<long long>(MqttCheck::connections(site, {}).size()),
                static_cast<long long>(MqttCheck::connections(site, asDevices).size()));
    std::printf("| run (resolve, TCP, CONNECT, SUBSCRIBE, DISCONNECT) | median ms | quartiles ms |\n|---|---:|---:|\n");
    // The runs follow one another against the same broker, so none competes with another for it.
    const Figures single = measure(rounds, [&] { return checkOnce(one, {}); });
    const Figures named = measure(rounds, [&] { return checkOnce(byName, {}); });
    // With one module, shared or not makes no difference: one connection and one subscription.
    const Figures singleReference = measure(rounds, [&] { return referenceOnce(port, 1, true); });
    const Figures shared = measure(rounds, [&] { return checkOnce(site, {}); });
    const Figures sharedReference = measure(rounds, [&] { return referenceOnce(port, modules, true); });
    const Figures separate = measure(rounds, [&] { return checkOnce(site, asDevices); });
    const Figures separateReference = measure(rounds, [&] { return referenceOnce(port, modules, false); });
    row("MqttCheck, 1 module", single);
    row("MqttCheck, 1 module, the server named localhost", named);
    row("reference: blocking libmosquitto, 1 module", singleReference);
    row("MqttCheck, 40 modules on one connection", shared);
    row("reference: blocking libmosquitto, 40 subscriptions one after the other", sharedReference);
    row("MqttCheck, 40 modules, a connection each (as devices)", separate);
    row("reference: blocking libmosquitto, 40 connections one after the other", separateReference);
    // The slower of the two medians decides the goal for one module, so a slow name lookup can
    // miss it. The runs with a connection each have no goal.
    std::printf("\n1 module: %.2f ms, by name %.2f ms (goal < 200 ms: %s); 40 modules sharing a broker: %.2f ms "
                "(goal < 1000 ms: %s)\n",
                single.median, named.median, std::max(single.median, named.median) < 200 ? "met" : "not met",
                shared.median, shared.median < 1000 ? "met" : "not met");
    // Above 1 means MqttCheck took longer than the reference: 5 ms against 4 ms prints 1.25.
    std::printf("MqttCheck / reference: 1 module %.2f, 40 shared %.2f, 40 separate %.2f\n",
                single.median / singleReference.median, shared.median / sharedReference.median,
                separate.median / separateReference.median);
    return 0;
}
