#pragma once
// The loan table: how a caller that waits for an answer lends a buffer of its
// own to a logic module without putting its address into a message (the
// configuration blocks of 262 and 263, the tour blocks of 267 and 268).
//
// The caller lends each buffer under the sequence number of its request and
// a slot, with its length, before the request is posted (PostUiRequestWithLoans
// does both in that order), and withdraws the loans when the answer has come
// or its wait has ended (CBlockLoans does it when it goes out of scope). The
// module reads and writes a lent buffer only through the table: at most the
// lent length, and only while the loan stands. After Withdraw has returned,
// nothing touches the buffer any more.
//
// Threads: any thread may lend, withdraw, read and write. Locks: m_mutex is a
// leaf; it is held while bytes are copied into or out of a lent buffer, so a
// withdrawal waits for a copy in progress.

#include <QMutex>

#include <cstddef>
#include <initializer_list>
#include <map>
#include <utility>

class CAppContext;
struct PROCESS_MSG;

// Slots of one request's loans.
enum BLOCK_LOAN_SLOT : int {
    BLOCK_LOAN_BLOCK = 0,   // the block the module fills (262, 267) or sends (263, 268)
    BLOCK_LOAN_INPUT = 1,   // an input block the module only reads (262)
};

// A buffer to lend: slot, address and length in bytes.
struct BLOCK_LOAN {
    int slot = BLOCK_LOAN_BLOCK;
    void *buffer = nullptr;
    std::size_t length = 0;
};

class CBlockLoanTable
{
public:
    // The loans longer than this are refused (the largest block is 219908 bytes).
    static constexpr std::size_t kMaxLoanBytes = 4u << 20;

    // The table shared by the user interface and the logic modules.
    static CBlockLoanTable *Instance();

    // Lends the buffer under (seq, slot). False, and nothing lent, for a null
    // buffer, a length of 0 or above kMaxLoanBytes, or a key lent already.
    bool Lend(unsigned seq, int slot, void *buffer, std::size_t length);
    // Ends every loan of the sequence number; returns once no copy into or
    // out of them runs.
    void Withdraw(unsigned seq);

    // The lent length, 0 when (seq, slot) is not lent.
    std::size_t Length(unsigned seq, int slot) const;
    // Copies up to `size` bytes of the loan from `offset` into `out` and
    // returns how many (never past the lent length); -1 when not lent.
    long long Read(unsigned seq, int slot, std::size_t offset, void *out, std::size_t size) const;
    // Copies `size` bytes into the loan at `offset` when they fit within the
    // lent length; false (nothing written) when not lent or they don't fit.
    bool Write(unsigned seq, int slot, std::size_t offset, const void *data, std::size_t size);

    // Loans standing now (for tests).
    int Count() const;

private:
    struct Loan {
        void *buffer = nullptr;
        std::size_t length = 0;
    };
    mutable QMutex m_mutex;
    std::map<std::pair<unsigned, int>, Loan> m_loans;
};

// Withdraws every loan of one request when it goes out of scope.
class CBlockLoans
{
public:
    CBlockLoans(CBlockLoanTable *table, unsigned seq) : m_table(table), m_seq(seq) {}
    ~CBlockLoans()
    {
        if (m_table)
            m_table->Withdraw(m_seq);
    }
    CBlockLoans(const CBlockLoans &) = delete;
    CBlockLoans &operator=(const CBlockLoans &) = delete;
    unsigned Seq() const { return m_seq; }

private:
    CBlockLoanTable *m_table;
    unsigned m_seq;
};

// Sends a request of the user interface that lends buffers: stamps its
// sequence number and keeps the pending copy (as PostUiMessage does), lends
// every buffer under it, then hands the request to the hub. Returns 0; -1
// when a loan was refused or there is no hub, and then nothing stays lent or
// pending and nothing is sent. The caller withdraws the loans (msg.nSeq) when
// the answer has come or its wait has ended.
int PostUiRequestWithLoans(CAppContext *ctx, PROCESS_MSG &msg, CBlockLoanTable *table,
                           std::initializer_list<BLOCK_LOAN> loans);
