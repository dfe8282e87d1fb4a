// The blocks of a log that a batch changed and has not yet written. A batch's
// writes land here, block by block, so that a block written over again within
// the batch (a small log that a burst wraps round) costs no write of its own,
// and the log then writes the blocks it holds in an order that keeps the file
// readable after every write.
//
//   PendingBlocks pending;
//   pending.startBlock(block);                    // a block taken into the chain anew
//   pending.writeAt(file, offset, bytes, length);
//   pending.readAt(file, offset, buffer, length, got);
//   for (const qint32 block : pending.blocks()) pending.writeOut(file, block);
//   pending.clear();
#pragma once

#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

#include "eventlog/log_format.h"

namespace vexmon {

class LogFile;

class PendingBlocks {
public:
    bool empty() const { return m_used == 0; }
    std::size_t size() const { return m_used; }
    // The blocks held, in the order they were first changed.
    std::vector<qint32> blocks() const;

    // The block starts anew: what the file holds behind what is written into it
    // is of no account, and reads there give zeros.
    void startBlock(qint32 block);
    // A write inside one block. A block first changed here other than through
    // startBlock is read from the file first, so that its other bytes stay.
    int writeAt(LogFile& file, qint64 offset, const char* bytes, int length);
    // As LogFile::readAt, the blocks held from memory.
    int readAt(LogFile& file, qint64 offset, char* buffer, int length, int& got);
    // The block's bytes from its start, as the file will have them.
    const char* bytes(qint32 block) const;
    // Writes the block's changed bytes to the file.
    int writeOut(LogFile& file, qint32 block) const;
    // Forgets every block; their memory is kept for the next batch.
    void clear() { m_used = 0; }

private:
    struct Page {
        qint32 block = -1;
        int changedFrom = 0;  // the changed bytes, from the block's start
        int changedTo = 0;
        std::unique_ptr<std::array<char, logformat::kBlockSize>> bytes;
    };

    const Page* find(qint32 block) const;
    Page* find(qint32 block);
    Page& add(qint32 block);

    std::vector<Page> m_pages;  // the first m_used are held
    std::size_t m_used = 0;
    std::size_t m_last = 0;  // where the last lookup found its block: writes run on in one block
};

}  // namespace vexmon
