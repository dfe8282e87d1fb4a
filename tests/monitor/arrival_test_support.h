// Shared by the arrival path's tests: the headless list, a receiver on loopback
// UDP at a free port, the arrival path and the active log's document wired as
// the monitor wires them, and a bounded run of the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "monitor/arrival_path.h"
#include "monitor/headless.h"
#include "snmp/net_snmp_peers.h"

namespace vexmon::test {

class ArrivalTestBase : public LogTestBase {
protected:
    static constexpr qint64 kBoundMs = 10000;

    // The address the receiver listens on.
    virtual QString listenAddress() const { return QStringLiteral("127.0.0.1"); }

    void SetUp() override
    {
        LogTestBase::SetUp();
        m_port = snmp::test::freePort();
        snmp::test::useLoopbackPorts(snmp::test::freePort(), m_port);
        m_out = std::tmpfile();
        ASSERT_NE(m_out, nullptr);
        m_view = std::make_unique<HeadlessView>(m_config, m_out);
        m_wait = std::make_unique<CWaitEvent>();
        m_receiver = std::make_unique<CTrapMsg>(m_config);
        m_arrival = std::make_unique<ArrivalPath>(*m_receiver, *m_wait);
        m_target = receiverTarget(*openSettingsStore(), 0, listenAddress(), m_arrival.get());
        ASSERT_EQ(m_receiver->open(&m_target), 0);
        m_document = std::make_unique<CAlertDoc>(m_config, *m_wait);
        ASSERT_TRUE(m_document->OnNewDocument());
        m_document->setView(m_view.get());
        m_arrival->setDocument(m_document.get());
        QObject::connect(m_arrival.get(), &ArrivalPath::eventShown,
                         [this](const CTrap& event) { m_shown.push_back(event.description); });
    }
    void TearDown() override
    {
        if (m_arrival) m_arrival->setDocument(nullptr);
        if (m_receiver) m_receiver->close();
        m_document.reset();
        m_arrival.reset();
        m_receiver.reset();
        if (m_out != nullptr) std::fclose(m_out);
        LogTestBase::TearDown();
    }

    // Runs the event loop until `done` holds or the bound passes.
    template <typename Done>
    bool runUntil(Done done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > kBoundMs) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    std::uint16_t m_port = 0;
    std::FILE* m_out = nullptr;
    std::unique_ptr<HeadlessView> m_view;
    std::unique_ptr<CWaitEvent> m_wait;
    std::unique_ptr<CTrapMsg> m_receiver;
    std::unique_ptr<ArrivalPath> m_arrival;
    snmp::SnmpTarget m_target;
    std::unique_ptr<CAlertDoc> m_document;
    std::vector<QString> m_shown;  // the descriptions of the events shown, in order
};

}  // namespace vexmon::test
