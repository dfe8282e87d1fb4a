// A text's encoded form, kept while the same text comes again: events come from
// a few devices, so most of their texts repeat from one event to the next and
// cost a comparison instead of an encoding.
//
//   RepeatedEncoding<CutUtf8> device{CutUtf8{64}};
//   const QByteArray& bytes = device.bytes(event.device);
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

#include "base/reused_text.h"

namespace vexmon {

// encode(text, bytes) fills the emptied bytes, whose room is kept.
template <typename Encode>
class RepeatedEncoding {
public:
    explicit RepeatedEncoding(Encode encode = {}) : m_encode(std::move(encode)) {}

    const QByteArray& bytes(const QString& text)
    {
        if (!m_made || text != m_text) {
            m_made = true;
            m_text = text;
            emptyKeepingRoom(m_bytes);
            m_encode(text, m_bytes);
        }
        return m_bytes;
    }

private:
    Encode m_encode;
    bool m_made = false;
    QString m_text;
    QByteArray m_bytes;
};

}  // namespace vexmon
