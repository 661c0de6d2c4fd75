/*
 * Holds the AVX2 kernel to the plain loops at every level: raw sums, neuron outputs, a whole brain
 * in one call, and finally EvaluateBrain run with either kernel on equal records. The plain kernel
 * is the reference, so agreement alone does not prove the rule itself; the test of column 112 adds
 * sums worked by hand. Inputs range from uniform rows through extreme patterns and zeroed runs to
 * random brains. Where the CPU has no AVX2, Avx2Kernel() is null and the comparisons are skipped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brain/Brain.h"
#include "brain/BrainTestWorld.h"

namespace ambrel {
namespace {

using testing::BrainTestWorld;

using Rows = int8_t[kDnaCols];

// Both stages at once against the plain ones, outputs and load.
void ExpectSameNeurons(const NeuronKernel& fast, bool sigm, const int8_t* receptors,
                       const Rows* rows, int count, const char* what) {
    // The eight bytes beyond count hold the same filler in both vectors, so comparing the whole
    // vectors also catches a kernel that stores past its last row.
    std::vector<int8_t> want(count + 8, 0x5A), got(count + 8, 0x5A);
    const NeuronsFn plain = sigm ? PlainKernel().SigmoidNeurons : PlainKernel().LinearNeurons;
    const NeuronsFn kernel = sigm ? fast.SigmoidNeurons : fast.LinearNeurons;
    const int64_t plainLoad = plain(receptors, rows, count, want.data());
    ASSERT_EQ(kernel(receptors, rows, count, got.data()), plainLoad)
        << what << ", Sigm " << sigm << ", " << count << " rows";
    ASSERT_EQ(got, want) << what << ", Sigm " << sigm << ", " << count << " rows";
}

// Sums of every kernel form against the plain loops, for 1..n rows so that
// every tail of a row grouping is taken.
void ExpectSameSums(const NeuronKernel& fast, const int8_t* receptors, const Rows* rows, int n,
                    const char* what) {
    std::vector<int32_t> want(n), got(n);
    for (const bool sigm : {false, true}) {
        const NeuronSumsFn plain = sigm ? PlainKernel().Sigmoid : PlainKernel().Linear;
        const NeuronSumsFn kernel = sigm ? fast.Sigmoid : fast.Linear;
        for (int count = 1; count <= n; ++count) {
            plain(receptors, rows, count, want.data());
            // Refilled for each count, so a row the kernel fails to write cannot pass on the
            // result of the call before.
            std::fill(got.begin(), got.end(), 0x5A5A5A5A);
            kernel(receptors, rows, count, got.data());
            for (int r = 0; r < count; ++r)
                ASSERT_EQ(got[r], want[r])
                    << what << ", Sigm " << sigm << ", row " << r << " of " << count;
            for (int r = count; r < n; ++r) ASSERT_EQ(got[r], 0x5A5A5A5A) << "wrote past the rows";
            // A failed ASSERT inside the helper returns from the helper alone, so this loop still
            // goes on to the next count.
            ExpectSameNeurons(fast, sigm, receptors, rows, count, what);
        }
    }
}

// A whole brain in one call against the plain one: the receptors after the
// memory rows, every effector and the load, without memory passes, with one
// and with the most.
void ExpectSameBrain(const NeuronKernel& fast, const int8_t* receptors, const Rows* rows,
                     const std::string& what) {
    for (const bool sigm : {false, true})
        for (const int64_t passes : {0, 1, 256}) {
            int8_t wantIn[kReceptorCount], gotIn[kReceptorCount];
            int8_t wantOut[kEffectorCount], gotOut[kEffectorCount];
            // Each kernel needs its own copy, because the memory rows write their outputs back
            // into the receptors they are given.
            std::memcpy(wantIn, receptors, kReceptorCount);
            std::memcpy(gotIn, receptors, kReceptorCount);
            // With equal filler on both sides, an effector that neither kernel writes compares
            // equal, and the whole array can be compared for any number of passes.
            std::memset(wantOut, 0x5A, sizeof wantOut);
            std::memset(gotOut, 0x5A, sizeof gotOut);
            const BrainFn plain = sigm ? PlainKernel().SigmoidBrain : PlainKernel().LinearBrain;
            const BrainFn kernel = sigm ? fast.SigmoidBrain : fast.LinearBrain;
            const std::string where =
                what + ", Sigm " + std::to_string(sigm) + ", passes " + std::to_string(passes);
            ASSERT_EQ(kernel(gotIn, rows, passes, gotOut), plain(wantIn, rows, passes, wantOut))
                << where;
            ASSERT_EQ(0, std::memcmp(gotIn, wantIn, sizeof wantIn)) << where;
            ASSERT_EQ(0, std::memcmp(gotOut, wantOut, sizeof wantOut)) << where;
        }
}

TEST(Kernel, EveryWeightAndReceptorPair) {
    const NeuronKernel* fast = Avx2Kernel();
    if (!fast) GTEST_SKIP() << "no AVX2 on this CPU";
    // Row k holds weight k - 128 in every column; the receptors all hold x.
    // Each sum is then 112 times one term, so every (x, w) term is compared.
    std::vector<Rows> rows(256);
    // memset stores the low byte of its argument, so k = 0 fills the row with -128 and k = 255
    // with 127.
    for (int k = 0; k < 256; ++k) std::memset(rows[k], k - 128, kDnaCols);
    int8_t receptors[kReceptorCount];
    int32_t want[256], got[256];
    // x is an int so that it can reach 128 and end the loop; an int8_t could not hold a value
    // above 127.
    for (int x = -128; x <= 127; ++x) {
        std::memset(receptors, x, sizeof receptors);
        for (const bool sigm : {false, true}) {
            (sigm ? PlainKernel().Sigmoid : PlainKernel().Linear)(receptors, rows.data(), 256,
                                                                  want);
            (sigm ? fast->Sigmoid : fast->Linear)(receptors, rows.data(), 256, got);
            // The largest linear sum here is 112 * 16384 = 1835008, for -128 by -128, far beyond
            // 16 bits.
            for (int k = 0; k < 256; ++k) ASSERT_EQ(got[k], want[k]) << x << ", " << k - 128;
            ExpectSameNeurons(*fast, sigm, receptors, rows.data(), 256, "every pair");
        }
    }
}

TEST(Kernel, ExtremeAndMixedVectors) {
    const NeuronKernel* fast = Avx2Kernel();
    if (!fast) GTEST_SKIP() << "no AVX2 on this CPU";
    struct Pattern {
        const char* name;
        int8_t (*receptor)(int c);
        int8_t (*weight)(int r, int c);
    };
    // The patterns press on the limits of packed arithmetic. In "all -128" two neighbouring linear
    // products add up to 2 * 16384 = 32768, one more than a signed 16-bit lane holds. In
    // "alternating" the products of a row share one sign, negative in even rows and positive in
    // odd ones, so nothing cancels. "one column each" has its single nonzero receptor in column
    // 111, the last weighted one: each linear sum must be 16384, and a kernel that stops short
    // gives 0. "sign runs" changes the receptors' sign every 16 columns and the weights every 8.
    const Pattern patterns[] = {
        {"all -128", [](int) { return int8_t(-128); }, [](int, int) { return int8_t(-128); }},
        {"all 127", [](int) { return int8_t(127); }, [](int, int) { return int8_t(127); }},
        {"-128 by 127", [](int) { return int8_t(-128); }, [](int, int) { return int8_t(127); }},
        {"alternating", [](int c) { return int8_t(c % 2 ? 127 : -128); },
         [](int r, int c) { return int8_t((r + c) % 2 ? -128 : 127); }},
        {"one column each", [](int c) { return int8_t(c == 111 ? -128 : 0); },
         [](int r, int c) { return int8_t(c == 111 || c == r ? -128 : 1); }},
        {"sign runs", [](int c) { return int8_t(c / 16 % 2 ? -128 : 127); },
         [](int r, int c) { return int8_t(c / 8 % 2 ? 127 : -128 + r); }},
    };
    for (const Pattern& p : patterns) {
        int8_t receptors[kReceptorCount];
        Rows rows[kDnaRows];
        for (int c = 0; c < kReceptorCount; ++c) receptors[c] = p.receptor(c);
        for (int r = 0; r < kDnaRows; ++r)
            for (int c = 0; c < kDnaCols; ++c) rows[r][c] = p.weight(r, c);
        ExpectSameSums(*fast, receptors, rows, kDnaRows, p.name);
        // The same rows serve as a full brain here, so the extreme values also pass through the
        // memory rows and their write-back.
        ExpectSameBrain(*fast, receptors, rows, p.name);
    }
}

// Runs of 16 zero receptors are skipped: every choice of zero runs, the
// other runs full or with a single nonzero receptor anywhere in them (which
// must keep the run), and the 113th receptor alone never wakes the last run.
TEST(Kernel, EveryChoiceOfZeroRuns) {
    const NeuronKernel* fast = Avx2Kernel();
    if (!fast) GTEST_SKIP() << "no AVX2 on this CPU";
    Rng r{77};
    Rows rows[kDnaRows];
    for (auto& row : rows)
        for (auto& w : row) w = int8_t(r.Random(256));
    // Bit n of live fills receptors 16n to 16n + 15, and seven bits cover the 112 weighted
    // receptors. For live = 5 runs 0 and 2 are filled, receptors 0..15 and 32..47, and the others
    // stay zero.
    for (unsigned live = 0; live < 128; ++live)
        for (const bool single : {false, true}) {
            int8_t receptors[kReceptorCount] = {};
            receptors[112] = -128;
            for (int run = 0; run < 7; ++run) {
                if (!(live >> run & 1u)) continue;
                int8_t* x = receptors + 16 * run;
                // The single value is -128 or 1..127, never 0, which would turn a live run into an
                // empty one.
                if (single)
                    x[r.Random(16)] = r.Random(2) ? int8_t(-128) : int8_t(1 + r.Random(127));
                else
                    for (int k = 0; k < 16; ++k) x[k] = int8_t(r.Random(256));
            }
            const std::string what =
                "live runs " + std::to_string(live) + (single ? ", single" : ", full");
            ExpectSameSums(*fast, receptors, rows, kDnaRows, what.c_str());
            ExpectSameBrain(*fast, receptors, rows, what);
        }
}

TEST(Kernel, ColumnOneHundredTwelveIsNeverWeighted) {
    for (const NeuronKernel* k : {&PlainKernel(), Avx2Kernel()}) {
        // Without AVX2 the plain kernel is still checked, so this test passes over the null entry
        // instead of skipping as a whole.
        if (!k) continue;
        int8_t receptors[kReceptorCount] = {};
        Rows rows[1] = {};
        // Were this column weighted, the linear sum would be 6 + 127 * 127 = 16135 instead of 6.
        receptors[112] = 127;
        rows[0][112] = 127;
        receptors[0] = 2;
        rows[0][0] = 3;
        // Neither call can pass by writing nothing: s is -1 before Linear, which must give 6, and
        // that 6 is still there before Sigmoid, which must give 0.
        int32_t s = -1;
        k->Linear(receptors, rows, 1, &s);
        EXPECT_EQ(s, 6) << k->Name;
        k->Sigmoid(receptors, rows, 1, &s);
        EXPECT_EQ(s, 0) << k->Name << ": 2 * 6 / 100";
    }
}

// Every sum a row can reach (|S| < 2^22), in blocks of 37 with every count,
// gives the plain outputs and load, and nothing is written past count.
TEST(Kernel, OutputsOfEverySum) {
    const NeuronKernel* fast = Avx2Kernel();
    if (!fast) GTEST_SKIP() << "no AVX2 on this CPU";
    // The largest sum comes from 112 sigmoid terms of 20971, for -128 by -128: 2348752, which is
    // below 2^22 = 4194304.
    constexpr int32_t kReach = 1 << 22;
    int32_t sums[kDnaRows];
    int8_t want[kDnaRows + 8], got[kDnaRows + 8];
    int count = 1;
    for (int64_t first = -kReach; first <= kReach; first += kDnaRows) {
        for (int i = 0; i < kDnaRows; ++i) sums[i] = int32_t(first + i);
        // The count goes 2, 3, and so on to 37, then 1 again, one step per block, so the length of
        // the tail keeps changing along the range.
        count = count % kDnaRows + 1;
        std::memset(want, 0x5A, sizeof want);
        std::memset(got, 0x5A, sizeof got);
        const int64_t plainLoad = PlainKernel().Outputs(sums, count, want);
        const int64_t fastLoad = fast->Outputs(sums, count, got);
        ASSERT_EQ(fastLoad, plainLoad) << first << ", " << count;
        ASSERT_EQ(0, std::memcmp(got, want, sizeof want)) << first << ", " << count;
    }
}

// The whole evaluation with either kernel leaves the same record and load.
class KernelEvaluation : public BrainTestWorld {
  protected:
    // Spreads 300 creatures of both kinds over 32 x 32 cells, so a 5 x 5 view covers about 300 *
    // 25 / 1024 = 7 of them. The caller has to set FieldMask to 31 to match. Where two of a kind
    // fall on one cell, the Grid keeps the later one.
    void Populate(Rng& r) {
        for (int i = 0; i < 300; ++i) {
            Creature& n = Add(int(r.Random(2)), int(r.Random(32)), int(r.Random(32)));
            for (auto& e : n.Effectors) e = int8_t(int(r.Random(251)) - 125);
        }
        // Any 24-bit colour; the top byte of the word stays 0.
        for (auto& p : world.Bg.Words()) p = r.Random(0x1000000);
    }

    // Evaluates two copies of start, one with each kernel, and compares the load and every byte of
    // the records. The start itself is left unchanged. The caller must have made sure that
    // Avx2Kernel() is not null, since it is dereferenced here.
    void ExpectSameEvaluation(const Creature& start, const char* what) {
        auto plain = std::make_unique<Creature>(start);
        auto fast = std::make_unique<Creature>(start);
        const uint32_t seed = world.Rand.Seed;
        world.BrainLoad = 0;
        EvaluateBrain(world, *plain, PlainKernel());
        const int64_t plainLoad = world.BrainLoad;
        // Puts the seed back to where the first run began; otherwise the second would continue
        // from the state the first left and could see other random draws.
        world.Rand.Seed = seed;
        world.BrainLoad = 0;
        EvaluateBrain(world, *fast, *Avx2Kernel());
        ASSERT_EQ(world.BrainLoad, plainLoad) << what;
        ASSERT_EQ(0, std::memcmp(plain.get(), fast.get(), sizeof(Creature))) << what;
    }
};

TEST_F(KernelEvaluation, RandomRecordsWithAndWithoutSigm) {
    if (!Avx2Kernel()) GTEST_SKIP() << "no AVX2 on this CPU";
    world.Params.FieldMask = 31;
    world.Params.RXY = true;
    Rng r{2024};
    Populate(r);
    auto c = std::make_unique<Creature>();
    for (int i = 0; i < 400; ++i) {
        // InitFreshRecord leaves Dead, ViewFlag and the filler bytes alone, so the whole record is
        // zeroed first to give the byte comparison known contents.
        std::memset(c.get(), 0, sizeof(Creature));
        InitFreshRecord(*c);
        c->CellX = int(r.Random(32));
        c->CellY = int(r.Random(32));
        c->X = float(c->CellX) + 0.25f;
        c->Y = float(c->CellY) + 0.75f;
        c->Fuel = float(r.Random(30000));
        for (auto& row : c->Dna)
            for (auto& w : row) w = int8_t(r.Random(256));
        // Receptors may start with any byte, -128 included, while the effectors below keep to the
        // -125..125 of a neuron's output.
        for (auto& x : c->Receptors) x = int8_t(r.Random(256));
        for (auto& e : c->Effectors) e = int8_t(int(r.Random(251)) - 125);
        world.Params.Sigm = i % 2 == 1;
        // Gives 0 to 3, so evaluations set to no memory pass at all are compared too.
        world.Params.MemSteps = int(r.Random(4));
        world.Params.MemRecur = r.Random(2) == 0;
        world.Params.MemOn = r.Random(4) != 0;
        world.Params.RBg = r.Random(4) != 0;
        world.Iteration = r.Random(1000);
        ExpectSameEvaluation(*c, world.Params.Sigm ? "Sigm on" : "Sigm off");
    }
}

TEST_F(KernelEvaluation, ExtremeRecords) {
    if (!Avx2Kernel()) GTEST_SKIP() << "no AVX2 on this CPU";
    // With the sources off the extreme receptors survive the refresh, except
    // the cleared background view and the memory inputs.
    SilenceReceptors();
    for (const int8_t x : {int8_t(-128), int8_t(127)})
        for (const int8_t w : {int8_t(-128), int8_t(127)})
            for (const bool sigm : {false, true}) {
                Creature& c = AddBlue(3, 3, 1000.0f);
                std::memset(c.Receptors, x, sizeof c.Receptors);
                // The effectors take the receptors' sign but stop at 125 either way, as a stored
                // output cannot go beyond the neuron limit.
                std::memset(c.Effectors, x == 127 ? 125 : -125, sizeof c.Effectors);
                std::memset(c.Dna, w, sizeof c.Dna);
                world.Params.Sigm = sigm;
                // SilenceReceptors switched memory off; with it on again the memory rows meet the
                // extreme weights too.
                world.Params.MemOn = true;
                ExpectSameEvaluation(c, "extreme");
            }
}

}  // namespace
}  // namespace ambrel
