#include "eventlog/alert_doc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>

#include "base/error_box.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "config/config.h"
#include "definitions/device_list.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "filters/event_filter.h"
#include "snmp/eintr.h"
#include "snmp/snmpapi.h"
#include "snmp/unique_fd.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

using snmp::retryOnEintr;

// Loading and Save As let the progress dialog run after every 10th row, for up
// to 10 ms, and show the count after every 100th.
constexpr int kCountEveryRows = 100;

// The engine session a load decodes stored messages on, closed when the load ends.
using LoadSession = snmp::EngineHandle<SnmpClose>;

// The string table keeps the C placeholders of its texts ("%s", "%d").
QString fillPlaceholder(int stringId, const QString& value)
{
    QString text = loadString(stringId);
    const qsizetype at = std::max(text.indexOf(QLatin1String("%s")), text.indexOf(QLatin1String("%d")));
    return at < 0 ? text : text.replace(at, 2, value);
}

// A text file written through a buffer; failures come back as file-system causes.
class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Truncates only once the file is locked as the active log locks itself: a
    // save aimed at the active log's own file is refused instead of emptying it.
    int create(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd.reset(retryOnEintr([&name] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }));
        if (!m_fd.valid()) return fileCauseOfOpen(errno, path);
        if (retryOnEintr([this] { return ::flock(m_fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
            return errno == EWOULDBLOCK ? kFileSharingViolation : fileCauseFromErrno(errno);
        }
        // Only a regular file has a length to cut (a device such as a printer port has none).
        struct stat status {};
        if (::fstat(m_fd.get(), &status) != 0) return fileCauseFromErrno(errno);
        return S_ISREG(status.st_mode) && ::ftruncate(m_fd.get(), 0) != 0 ? fileCauseFromErrno(errno) : 0;
    }

    int append(const QByteArray& bytes)
    {
        m_buffer += bytes;
        return m_buffer.size() >= kBufferBytes ? flush() : 0;
    }

    int close()
    {
        const int flushed = flush();
        if (m_fd.close() != 0 && flushed == 0) return fileCauseFromErrno(errno);
        return flushed;
    }

private:
    static constexpr qsizetype kBufferBytes = 64 * 1024;

    int flush()
    {
        qsizetype done = 0;
        while (done < m_buffer.size()) {
            const ssize_t written = retryOnEintr([this, done] {
                return ::write(m_fd.get(), m_buffer.constData() + done, static_cast<size_t>(m_buffer.size() - done));
            });
            if (written < 0) return fileCauseFromErrno(errno);
            done += written;
        }
        m_buffer.clear();
        return 0;
    }

    // A failed save still closes its file; the error already reported is the one that counts.
    snmp::UniqueFd m_fd;
    QByteArray m_buffer;
};

// One line of a text save: date and time, device, description, severity, address.
// Quotes and commas inside the texts are kept as they are.
QByteArray textLine(const CTrap& event, CAlertDoc::SaveFormat format)
{
    const QString fields[] = {event.dateTime, event.device, event.description, event.severityText, event.address};
    QString line;
    if (format == CAlertDoc::SaveFormat::CommaSeparated) {
        line = QLatin1Char('"') + QStringList(std::begin(fields), std::end(fields)).join(QLatin1String("\",\"")) +
               QLatin1Char('"');
    } else {
        line = QStringList(std::begin(fields), std::end(fields)).join(QLatin1Char('\t'));
    }
    return line.toUtf8() + "\r\n";
}

}  // namespace

CAlertDoc::CAlertDoc(CConfig& config, CWaitEvent& wait, QObject* parent)
    : QObject(parent), m_config(config), m_wait(wait), m_rolling(m_log, config, *this)
{
}

CAlertDoc::~CAlertDoc()
{
    // The window takes its list down with the document; no row is left to remove.
    m_view = nullptr;
    DeleteContents();
}

bool CAlertDoc::AddEvent(std::unique_ptr<CTrap> event)
{
    if (event->note != 0) {
        // A note is logged whatever the log filter says, and its failure is not asked about.
        m_log.WriteEvent(*event);
    } else if (PassesLogFilter(m_config, *event)) {
        if (const int result = m_log.WriteEvent(*event); result != 0) askAboutWriteFailure(result);
    }
    return AddToList(std::move(event), true);
}

void CAlertDoc::beginArrivalBatch()
{
    m_log.BeginBatch();
}

void CAlertDoc::endArrivalBatch()
{
    if (const int result = m_log.EndBatch(); result != 0) askAboutWriteFailure(result);
}

void CAlertDoc::askAboutWriteFailure(int result)
{
    if (ShowErrorBox(kStrLogWriteError, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, m_log.GetFilePath(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        emit logSettingsRequested();
    }
}

bool CAlertDoc::AddToList(std::unique_ptr<CTrap> event, bool live)
{
    const CTrap& added = *event;
    m_liveList.push_back(std::move(event));
    TrimCache();
    bool shown = false;
    if (m_view != nullptr) {
        if (PassesViewFilter(m_config, added)) {
            m_view->InsertEvent(added, live);
            shown = true;
        }
        m_view->TrimView(live);
    }
    return shown;
}

void CAlertDoc::TrimCache()
{
    // A limit below 1 read from the store would delete the event being added
    // before the view is given it: the newest event always stays.
    const auto limit = static_cast<std::size_t>(std::max(1, m_config.CacheLimit));
    while (m_liveList.size() > limit) {
        if (m_view != nullptr) m_view->removeOldestEvent(*m_liveList.front());
        if (m_spareEvents.size() < kSpareEventLimit) m_spareEvents.push_back(std::move(m_liveList.front()));
        m_liveList.pop_front();
    }
}

std::unique_ptr<CTrap> CAlertDoc::takeSpareEvent()
{
    if (m_spareEvents.empty()) return std::make_unique<CTrap>();
    std::unique_ptr<CTrap> spare = std::move(m_spareEvents.back());
    m_spareEvents.pop_back();
    // Arrivals take spares one after another, each built into at once.
    const std::size_t left = m_spareEvents.size();
    if (left >= kPrefetchEventsAhead) prefetchEvent(*m_spareEvents[left - kPrefetchEventsAhead]);
    if (left >= kPrefetchTextsAhead) prefetchEventTexts(*m_spareEvents[left - kPrefetchTextsAhead]);
    return spare;
}

LogReadResult CAlertDoc::LoadLogEvents()
{
    deleteAllEvents();
    // The record count at the start is a firm end even if the active log rolls meanwhile.
    const int records = m_permanent ? m_log.GetEventCount() : kWholeLog;
    CTrapMsg decoder(m_config);
    const LoadSession session(SnmpOpen(nullptr, snmp::kSessionMessage));
    int count = 0;
    PacedPump pump(m_wait);
    const LogReadResult read =
        readLogEvents(m_log, decoder, session.get(), records, [this, &count, &pump](std::unique_ptr<CTrap> event) {
            AddToList(std::move(event), false);
            ++count;
            if (!pump.pump()) return false;
            if (count % kCountEveryRows == 0) {
                m_wait.SetWaitText(fillPlaceholder(kStrLoadingEvents, QString::number(count)));
            }
            return true;
        });
    reportLogRead(read, m_log.GetFilePath());
    return read;
}

void CAlertDoc::RefillView()
{
    if (m_view == nullptr) return;
    for (const auto& event : m_liveList) {
        if (PassesViewFilter(m_config, *event)) m_view->InsertEvent(*event, false);
    }
}

bool CAlertDoc::OnNewDocument()
{
    DeleteContents();
    m_log.SetRetention(&m_config, &m_rolling);
    if (const int result = m_log.OpenActiveLog(m_config); result != 0) {
        const int answer = ShowErrorBox(kStrOpenActiveLogError, ErrorCategory::Program, static_cast<unsigned>(result),
                                        ErrorCategory::FileSystem, m_log.GetFilePath(), MB_YESNO | MB_ICONQUESTION);
        m_log.Close();
        if (answer != IDYES || RollActiveLog() != 0) return false;
    }
    m_rolling.SetStarted();
    ActiveLogRenamed(m_log.GetFileName());
    return true;
}

bool CAlertDoc::OnOpenDocument(const QString& path)
{
    DeleteContents();
    if (const int result = m_log.Open(path, true); result != 0) {
        ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
        return false;
    }
    m_title = m_log.GetFileName();
    emit titleChanged(m_title);
    return true;
}

void CAlertDoc::DeleteContents()
{
    deleteAllEvents();
    m_log.Close();
}

void CAlertDoc::deleteEvent(const CTrap& event)
{
    const auto found = std::find_if(m_liveList.begin(), m_liveList.end(),
                                    [&event](const std::unique_ptr<CTrap>& cached) { return cached.get() == &event; });
    if (found == m_liveList.end()) return;
    if (m_view != nullptr) m_view->removeEvent(event);
    m_liveList.erase(found);
}

void CAlertDoc::deleteAllEvents()
{
    if (m_view != nullptr) {
        for (const auto& event : m_liveList) m_view->removeEvent(*event);
    }
    m_liveList.clear();
}

bool CAlertDoc::CanCloseFrame()
{
    if (!m_permanent) return true;
    ShowErrorBox(kStrPermanentWindow, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                 MB_OK | MB_ICONWARNING);
    return false;
}

bool CAlertDoc::renameDevices(const CDeviceArray& devices)
{
    // One look-up per event: a list of many thousand events and many devices
    // is renamed in one pass.
    QHash<QString, const QString*> names;
    names.reserve(devices.GetSize());
    for (const CDevice& device : devices) {
        if (!names.contains(device.Address)) names.insert(device.Address, &device.Name);
    }
    bool renamed = false;
    for (const auto& event : m_liveList) {
        const auto found = names.constFind(event->address);
        if (found == names.cend() || **found == event->device) continue;
        event->device = **found;
        renamed = true;
    }
    return renamed;
}

void CAlertDoc::ActiveLogRenamed(const QString& fileName)
{
    m_title = fillPlaceholder(kStrActiveLogTitle, fileName);
    emit titleChanged(m_title);
}

int CAlertDoc::SaveAs(const QString& path, SaveFormat format)
{
    // The rows are copied first: the progress dialog lets arriving events through,
    // and a cache trim could delete an event whose row is still to be written.
    std::vector<CTrap> rows;
    if (m_view != nullptr) {
        for (const CTrap* event : m_view->rows()) rows.push_back(*event);
    }
    WaitScope progress(m_wait, fillPlaceholder(kStrLogEventsProcessed, QString::number(0)));
    return writeRows(rows, path, format);
}

int CAlertDoc::writeRows(const std::vector<CTrap>& rows, const QString& path, SaveFormat format)
{
    const auto showFailure = [&path](int stringId, int cause) {
        ShowErrorBox(static_cast<unsigned>(stringId), ErrorCategory::Program, static_cast<unsigned>(cause),
                     ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
        return cause;
    };
    // False when the user cancelled.
    PacedPump pump(m_wait);
    const auto progress = [this, &pump](int done) {
        if (!pump.pump()) return false;
        if (done % kCountEveryRows == 0) {
            m_wait.SetWaitText(fillPlaceholder(kStrLogEventsProcessed, QString::number(done)));
        }
        return true;
    };

    if (format == SaveFormat::EventLog) {
        CTrapLog copy;
        if (const int result = copy.Create(path); result != 0) return showFailure(kStrCreateSaveFileError, result);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (const int result = copy.WriteEvent(rows[i]); result != 0) {
                copy.Close();
                return showFailure(kStrLogWriteError, result);
            }
            if (!progress(static_cast<int>(i + 1))) break;
        }
        if (const int result = copy.Close(); result != 0) return showFailure(kStrLogWriteError, result);
        return 0;
    }

    TextFile file;
    if (const int result = file.create(path); result != 0) return showFailure(kStrCreateSaveFileError, result);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const int result = file.append(textLine(rows[i], format)); result != 0) {
            return showFailure(kStrSaveFileWriteError, result);
        }
        if (!progress(static_cast<int>(i + 1))) break;
    }
    if (const int result = file.close(); result != 0) return showFailure(kStrSaveFileWriteError, result);
    return 0;
}

}  // namespace vexmon
