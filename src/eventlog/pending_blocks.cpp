/*
 * Keeps whole blocks of a log in memory and, for each, one span of changed bytes to be written
 * later. A block enters either zeroed through startBlock or filled from the file by its first
 * writeAt; reads then prefer the held copy. Writing a block out neither releases it nor resets its
 * span, so the owner calls clear when the batch is done.
 */
#include "eventlog/pending_blocks.h"

#include <algorithm>
#include <cstring>

#include "eventlog/log_file.h"

namespace vexmon {

using namespace logformat;

std::vector<qint32> PendingBlocks::blocks() const
{
    std::vector<qint32> held;
    held.reserve(m_used);
    for (std::size_t i = 0; i < m_used; ++i) held.push_back(m_pages[i].block);
    return held;
}

const PendingBlocks::Page* PendingBlocks::find(qint32 block) const
{
    // The bound matters after clear, which leaves m_last as it was: it may then point at a page
    // that is no longer held.
    if (m_last < m_used && m_pages[m_last].block == block) return &m_pages[m_last];
    for (std::size_t i = 0; i < m_used; ++i) {
        if (m_pages[i].block == block) return &m_pages[i];
    }
    return nullptr;
}

PendingBlocks::Page* PendingBlocks::find(qint32 block)
{
    const Page* page = std::as_const(*this).find(block);
    if (page == nullptr) return nullptr;
    m_last = static_cast<std::size_t>(page - m_pages.data());
    return &m_pages[m_last];
}

PendingBlocks::Page& PendingBlocks::add(qint32 block)
{
    // Pages left over from an earlier batch are taken up again with their buffers, so the bytes
    // are stale until the caller fills them.
    if (m_used == m_pages.size()) m_pages.emplace_back();
    Page& page = m_pages[m_used];
    m_last = m_used++;
    if (!page.bytes) page.bytes = std::make_unique<std::array<char, kBlockSize>>();
    page.block = block;
    // An empty span, start at the block's end and end at 0, so that the first write's min and max
    // set it to exactly that write.
    page.changedFrom = blockLength(block);
    page.changedTo = 0;
    return page;
}

void PendingBlocks::startBlock(qint32 block)
{
    if (find(block) != nullptr) return;
    add(block).bytes->fill(0);
}

int PendingBlocks::writeAt(LogFile& file, qint64 offset, const char* bytes, int length)
{
    const qint32 block = blockOf(offset);
    const int from = static_cast<int>(offset - blockStart(block));
    // A write that would cross the block's end is refused, not split.
    if (from < 0 || length < 0 || from + length > blockLength(block)) return kFileBadSeek;
    Page* page = find(block);
    if (page == nullptr) {
        page = &add(block);
        int got = 0;
        if (const int result = file.readAt(blockStart(block), page->bytes->data(), blockLength(block), got);
            result != 0) {
            // The new page is the last one held, so lowering the count drops it; otherwise its
            // unread buffer would pass for the block's contents.
            --m_used;
            return result;
        }
        // When the file gives less than a whole block, the rest of a reused buffer may still hold
        // another block's bytes.
        std::fill(page->bytes->begin() + got, page->bytes->end(), 0);
    }
    std::memcpy(page->bytes->data() + from, bytes, static_cast<std::size_t>(length));
    // One span covers all changes: writes at 100 to 120 and 40 to 44 give 40 to 120. The bytes
    // between go out too, with the values the page holds.
    page->changedFrom = std::min(page->changedFrom, from);
    page->changedTo = std::max(page->changedTo, from + length);
    return 0;
}

int PendingBlocks::readAt(LogFile& file, qint64 offset, char* buffer, int length, int& got)
{
    const qint32 block = blockOf(offset);
    const int from = static_cast<int>(offset - blockStart(block));
    const Page* page = from >= 0 ? find(block) : nullptr;
    if (page == nullptr || from + length > blockLength(block)) return file.readAt(offset, buffer, length, got);
    std::memcpy(buffer, page->bytes->data() + from, static_cast<std::size_t>(length));
    got = length;
    return 0;
}

const char* PendingBlocks::bytes(qint32 block) const
{
    const Page* page = find(block);
    return page != nullptr ? page->bytes->data() : nullptr;
}

int PendingBlocks::writeOut(LogFile& file, qint32 block) const
{
    const Page* page = find(block);
    // A block that is not held, or held without changes, counts as written.
    if (page == nullptr || page->changedTo <= page->changedFrom) return 0;
    return file.writeAt(blockStart(block) + page->changedFrom, page->bytes->data() + page->changedFrom,
                        page->changedTo - page->changedFrom);
}

}  // namespace vexmon
