/*
 * Keeps a mutex-guarded map from (sequence number, slot) to a lent buffer and its length, so Read
 * and Write copy bytes only within a standing loan. PostUiRequestWithLoans keeps the request
 * pending, lends its buffers under msg.nSeq, then submits it; on any failure it withdraws the
 * loans and takes the pending request back.
 */
#include "devicelayer/logic/BlockLoans.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/ProcessMsg.h"

#include <climits>
#include <cstring>

CBlockLoanTable *CBlockLoanTable::Instance()
{
    static CBlockLoanTable table;
    return &table;
}

bool CBlockLoanTable::Lend(unsigned seq, int slot, void *buffer, std::size_t length)
{
    if (!buffer || length == 0 || length > kMaxLoanBytes)
        return false;
    QMutexLocker l(&m_mutex);
    // emplace leaves an existing key untouched and returns false in .second, so a duplicate (seq,
    // slot) is refused.
    return m_loans.emplace(std::make_pair(seq, slot), Loan{buffer, length}).second;
}

void CBlockLoanTable::Withdraw(unsigned seq)
{
    QMutexLocker l(&m_mutex);
    // The key range from (seq, INT_MIN) to (seq, INT_MAX) covers every slot of the sequence
    // number.
    m_loans.erase(m_loans.lower_bound(std::make_pair(seq, INT_MIN)),
                  m_loans.upper_bound(std::make_pair(seq, INT_MAX)));
}

std::size_t CBlockLoanTable::Length(unsigned seq, int slot) const
{
    QMutexLocker l(&m_mutex);
    const auto it = m_loans.find(std::make_pair(seq, slot));
    return it == m_loans.end() ? 0 : it->second.length;
}

long long CBlockLoanTable::Read(unsigned seq, int slot, std::size_t offset, void *out, std::size_t size) const
{
    QMutexLocker l(&m_mutex);
    const auto it = m_loans.find(std::make_pair(seq, slot));
    if (it == m_loans.end())
        return -1;
    const Loan &loan = it->second;
    if (offset >= loan.length || size == 0 || !out)
        return 0;
    // The copy is clamped to what remains: a loan of 100 bytes read at offset 90 for 20 bytes
    // gives 10.
    const std::size_t n = size < loan.length - offset ? size : loan.length - offset;
    std::memcpy(out, static_cast<const char *>(loan.buffer) + offset, n);
    return static_cast<long long>(n);
}

bool CBlockLoanTable::Write(unsigned seq, int slot, std::size_t offset, const void *data, std::size_t size)
{
    QMutexLocker l(&m_mutex);
    const auto it = m_loans.find(std::make_pair(seq, slot));
    if (it == m_loans.end() || (size > 0 && !data))
        return false;
    const Loan &loan = it->second;
    // offset is checked first so loan.length - offset cannot wrap; with length 100 and offset 90,
    // 10 bytes fit and 11 are refused.
    if (offset > loan.length || size > loan.length - offset)
        return false;
    if (size)
        std::memcpy(static_cast<char *>(loan.buffer) + offset, data, size);
    return true;
}

int CBlockLoanTable::Count() const
{
    QMutexLocker l(&m_mutex);
    return static_cast<int>(m_loans.size());
}

int PostUiRequestWithLoans(CAppContext *ctx, PROCESS_MSG &msg, CBlockLoanTable *table,
                           std::initializer_list<BLOCK_LOAN> loans)
{
    if (!ctx || !table || msg.nKind != MSG_REQUEST)
        return -1;
    msg.nParam5 = 0;
    msg.nParam6 = 0;
    ctx->AddPendingRequest(&msg);
    bool lent = true;
    for (const BLOCK_LOAN &loan : loans)
        lent = lent && table->Lend(msg.nSeq, loan.slot, loan.buffer, loan.length);
    if (lent && ctx->SubmitToLogicMdl(msg) == 0)
        return 0;
    table->Withdraw(msg.nSeq);
    PROCESS_MSG dropped;
    ctx->TakePendingRequest(msg.nSeq, &dropped);
    return -1;
}
