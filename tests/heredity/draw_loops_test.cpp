// The fast draw loops of creation and inheritance against their plain forms:
// the same record bytes and the same generator state afterwards, for every
// kind of gene and mutation value, and a DrawBlock against the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "heredity/Creation.h"
#include "heredity/DrawBlock.h"
#include "heredity/Encounters.h"

namespace ambrel {
namespace {

TEST(DrawBlockTest, DrawsWhatTheGeneratorDrawsAcrossBlocks) {
    for (uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 12345u}) {
        Rng plain{seed};
        Rng fast{seed};
        Rng ranges{seed ^ 0x5A5A5A5Au};
        {
            DrawBlock block(fast);
            for (int i = 0; i < 2000; ++i) {
                const uint32_t pick = ranges.Random(6);
                const uint32_t n = pick == 0   ? 0u
                                   : pick == 1 ? 1u
                                   : pick == 2 ? 0xFFFFFFFFu
                                               : ranges.Random(300000);
                ASSERT_EQ(block.Random(n), plain.Random(n)) << "seed " << seed << " draw " << i;
            }
        }
        EXPECT_EQ(fast.Seed, plain.Seed);
    }
}

TEST(DrawBlockTest, AnUnusedBlockLeavesTheGeneratorAlone) {
    Rng rng{777};
    { DrawBlock block(rng); }
    EXPECT_EQ(rng.Seed, 777u);
}

// SkipAtLeast against drawing state by state.
TEST(DrawBlockTest, SkipStopsJustAfterTheFirstStateBelowTheLimit) {
    const uint64_t kAll = uint64_t(1) << 32;
    const std::vector<uint64_t> limits = {0, 1, 4294968, 0x40000000u, 0xFFFFFFFFu, kAll, kAll + 5};
    for (uint64_t limit : limits)
        for (uint32_t count : {0u, 1u, 7u, 511u, 513u, 3000u}) {
            Rng plain{424242};
            Rng fast{424242};
            uint32_t expected = 0;
            while (expected < count) {
                plain.Random(0);
                if (plain.Seed < limit) break;
                ++expected;
            }
            uint32_t skipped;
            uint32_t after;
            {
                DrawBlock block(fast);
                skipped = block.SkipAtLeast(limit, count);
                after = block.Random(1000);
            }
            EXPECT_EQ(skipped, expected) << "limit " << limit << " count " << count;
            EXPECT_EQ(after, plain.Random(1000));
            EXPECT_EQ(fast.Seed, plain.Seed);
        }
}

TEST(DrawBlockTest, PairsHandOutEveryStateInOrderAcrossBlocks) {
    for (uint32_t start : {0u, 1u, 511u}) {
        Rng plain{31337};
        Rng fast{31337};
        {
            DrawBlock block(fast);
            for (uint32_t i = 0; i < start; ++i) ASSERT_EQ(block.Random(7), plain.Random(7));
            uint32_t seen = 0;
            block.Pairs(700, [&](const uint32_t* states, uint32_t pairs) {
                for (uint32_t k = 0; k < 2 * pairs; ++k, ++seen) {
                    plain.Random(0);
                    ASSERT_EQ(states[k], plain.Seed) << "start " << start << " state " << seen;
                }
            });
            EXPECT_EQ(seen, 1400u);
            EXPECT_EQ(block.Random(1000), plain.Random(1000));
        }
        EXPECT_EQ(fast.Seed, plain.Seed);
    }
}

enum class Tags { Empty, Extremes, Random, Runs };

void FillGene(Creature& c, Rng& r, Tags tags) {
    std::memset(&c, 0, sizeof c);
    for (int i = 0; i < kDnaSize; ++i) {
        (&c.Dna[0][0])[i] = int8_t(r.Random(256));
        uint8_t& tag = (&c.DnaTag[0][0])[i];
        if (tags == Tags::Extremes)
            tag = uint8_t(std::vector<int>{0, 1, 2, 3, 60, 100, 255}[r.Random(7)]);
        else if (tags == Tags::Random)
            tag = uint8_t(r.Random(256));
    }
    // Stretches of tag 0 (every weight mutates) of every length up to a few
    // hundred, between stretches of mixed tags: runs start at odd and even
    // draws and cross the generator's blocks.
    if (tags == Tags::Runs)
        for (int i = 0; i < kDnaSize;) {
            const int length = int(r.Random(300)) + 1;
            const bool zero = r.Random(2) == 0;
            for (int k = i; k < std::min(kDnaSize, i + length); ++k)
                (&c.DnaTag[0][0])[k] = zero ? 0 : uint8_t(r.Random(121));
            i += length;
        }
}

const std::vector<float> kMutationValues = {0.0f,
                                            1e-9f,
                                            0.00005f,
                                            0.0009999f,
                                            0.001f,
                                            0.02f,
                                            0.5f,
                                            0.9999f,
                                            1.0f,
                                            1e30f,
                                            -0.02f,
                                            std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::quiet_NaN()};

class DrawLoopsTest : public ::testing::TestWithParam<Tags> {
  protected:
    void SetUp() override {
        for (auto* c : {&a, &b, &plainChild, &fastChild}) *c = std::make_unique<Creature>();
        Rng r{uint32_t(GetParam()) * 7919u + 3u};
        FillGene(*a, r, GetParam());
        FillGene(*b, r, GetParam());
        if (GetParam() != Tags::Empty)
            for (int i = 0; i < kDnaSize; i += 5) (&b->DnaTag[0][0])[i] = (&a->DnaTag[0][0])[i];
        FillGene(*plainChild, r, Tags::Random);
        *fastChild = *plainChild;
    }

    void ExpectSame(const char* what, float mutationValue, uint32_t seed, const Rng& plain,
                    const Rng& fast) {
        EXPECT_EQ(fast.Seed, plain.Seed)
            << what << " mutation " << mutationValue << " seed " << seed;
        EXPECT_EQ(std::memcmp(plainChild.get(), fastChild.get(), sizeof(Creature)), 0)
            << what << " mutation " << mutationValue << " seed " << seed;
    }

    std::unique_ptr<Creature> a, b, plainChild, fastChild;
};

TEST_P(DrawLoopsTest, MutatedGeneIsTheSame) {
    for (float value : kMutationValues)
        for (uint32_t seed : {0u, 99u, 0xFFFFFFFFu}) {
            Rng plain{seed};
            Rng fast{seed};
            Rng blocks{seed};
            MutateGenePlain(plain, value, *a, *plainChild);
            MutateGeneFast(fast, value, *a, *fastChild);
            ExpectSame("gene", value, seed, plain, fast);
            MutateGeneBlocks(blocks, value, *a, *fastChild);
            ExpectSame("gene in blocks", value, seed, plain, blocks);
        }
}

// The draws of a gene taken without writing it leave the generator where the
// mutating copy leaves it: plainly, through blocks and through the walk.
void ExpectSkipsLikeCopy(const Creature& gene, float value, uint32_t seed, const Rng& copied) {
    Rng plain{seed};
    Rng fast{seed};
    Rng blocks{seed};
    SkipGeneDrawsPlain(plain, value, gene);
    SkipGeneDrawsFast(fast, value, gene);
    SkipGeneDrawsBlocks(blocks, value, gene);
    EXPECT_EQ(plain.Seed, copied.Seed) << "plain skip, mutation " << value << " seed " << seed;
    EXPECT_EQ(fast.Seed, copied.Seed) << "skip, mutation " << value << " seed " << seed;
    EXPECT_EQ(blocks.Seed, copied.Seed) << "skip in blocks, mutation " << value << " seed " << seed;
}

TEST_P(DrawLoopsTest, SkippedGeneDrawsEndWhereTheCopyEnds) {
    for (float value : kMutationValues)
        for (uint32_t seed : {0u, 99u, 0xFFFFFFFFu}) {
            Rng copied{seed};
            MutateGenePlain(copied, value, *a, *plainChild);
            ExpectSkipsLikeCopy(*a, value, seed, copied);
        }
}

TEST_P(DrawLoopsTest, BlueChildIsTheSame) {
    for (float value : kMutationValues)
        for (uint32_t seed : {0u, 99u, 0xFFFFFFFFu}) {
            Rng plain{seed};
            Rng fast{seed};
            InheritBlueWeightsPlain(plain, value, *a, *b, *plainChild);
            InheritBlueWeightsFast(fast, value, *a, *b, *fastChild);
            ExpectSame("blue", value, seed, plain, fast);
            Rng blocks{seed};
            InheritBlueWeightsBlocks(blocks, value, *a, *b, *fastChild);
            ExpectSame("blue in blocks", value, seed, plain, blocks);
        }
}

TEST_P(DrawLoopsTest, GreenChildIsTheSame) {
    for (float value : kMutationValues)
        for (int32_t w : {0, 1, 63}) {
            Rng plain{uint32_t(w) * 31u + 5u};
            Rng fast = plain;
            InheritGreenWeightsPlain(plain, value, w, *a, *b, *plainChild);
            InheritGreenWeightsFast(fast, value, w, *a, *b, *fastChild);
            ExpectSame("green", value, uint32_t(w), plain, fast);
        }
}

// Genes and mutation values taken in turn, and a gene changed in place, as
// selection and the mutation cycle change them between births.
TEST_P(DrawLoopsTest, MutatedGeneIsTheSameAsGenesAndValuesAlternate) {
    Rng plain{2024};
    Rng fast{2024};
    Rng blocks{2024};
    for (int round = 0; round < 30; ++round) {
        const Creature& gene = round % 3 == 0 ? *b : *a;
        const float value = kMutationValues[size_t(round * 7) % kMutationValues.size()];
        MutateGenePlain(plain, value, gene, *plainChild);
        MutateGeneFast(fast, value, gene, *fastChild);
        ExpectSame("alternating", value, uint32_t(round), plain, fast);
        MutateGeneBlocks(blocks, value, gene, *fastChild);
        ExpectSame("alternating in blocks", value, uint32_t(round), plain, blocks);
        Rng copied{uint32_t(round) * 977u};
        MutateGenePlain(copied, value, gene, *plainChild);
        ExpectSkipsLikeCopy(gene, value, uint32_t(round) * 977u, copied);
        if (round % 5 == 4) (&a->DnaTag[0][0])[round * 97] ^= 1;  // same record, new tags
    }
}

// The seed whose next state is state: the generator's step inverted.
uint32_t SeedBefore(uint32_t state) {
    const uint32_t a = 134775813u;
    uint32_t inverse = a;
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    return (state - 1u) * inverse;
}

// The first weight's mutation draw taken right at each edge between two
// values of Random(1000): the last state of one value and the first of the
// next, where a limit of states could be off by one.
TEST_P(DrawLoopsTest, BlueChildIsTheSameAtEveryEdgeOfTheMutationDraw) {
    ASSERT_EQ(Rng{SeedBefore(12345u)}.Random(0), 0u);
    ASSERT_EQ(Rng{SeedBefore(12345u)}.Seed * 134775813u + 1u, 12345u);
    for (float value : {0.02f, 0.0005f, 0.5f})
        for (uint64_t m = 1; m < 1000; ++m) {
            const auto first = uint32_t(((m << 32) + 999) / 1000);  // first state drawing m
            for (uint32_t state : {first - 1u, first}) {
                Rng plain{SeedBefore(state)};
                Rng fast = plain;
                Rng blocks = plain;
                InheritBlueWeightsPlain(plain, value, *a, *b, *plainChild);
                InheritBlueWeightsFast(fast, value, *a, *b, *fastChild);
                ASSERT_EQ(fast.Seed, plain.Seed) << value << " " << m;
                ASSERT_EQ(std::memcmp(plainChild.get(), fastChild.get(), sizeof(Creature)), 0);
                InheritBlueWeightsBlocks(blocks, value, *a, *b, *fastChild);
                ASSERT_EQ(blocks.Seed, plain.Seed) << value << " " << m;
                ASSERT_EQ(std::memcmp(plainChild.get(), fastChild.get(), sizeof(Creature)), 0);
            }
        }
}

// The same for the mutation test of a gene whose tags are all 3: its draw
// over 3000 right below and at the threshold 128 000 x MutationValue.
TEST_P(DrawLoopsTest, MutatedGeneIsTheSameAtTheEdgeOfTheThreshold) {
    std::memset(a->DnaTag, 3, sizeof a->DnaTag);
    const uint64_t n = 3000;
    for (float value : {0.02f, 0.0001f, 0.01f, 0.015625f}) {
        const double threshold = 1000.0 * double(value) * 128.0;
        for (auto t = uint64_t(threshold) - 1; t <= uint64_t(threshold) + 2; ++t) {
            const auto first = uint32_t(((t << 32) + n - 1) / n);  // first state drawing t
            for (uint32_t state : {first - 1u, first}) {
                Rng plain{SeedBefore(state)};
                Rng fast = plain;
                Rng blocks = plain;
                MutateGenePlain(plain, value, *a, *plainChild);
                MutateGeneFast(fast, value, *a, *fastChild);
                ASSERT_EQ(fast.Seed, plain.Seed) << value << " " << t;
                ASSERT_EQ(std::memcmp(plainChild.get(), fastChild.get(), sizeof(Creature)), 0)
                    << value << " " << t;
                MutateGeneBlocks(blocks, value, *a, *fastChild);
                ASSERT_EQ(blocks.Seed, plain.Seed) << value << " " << t;
                ASSERT_EQ(std::memcmp(plainChild.get(), fastChild.get(), sizeof(Creature)), 0)
                    << value << " " << t;
                ExpectSkipsLikeCopy(*a, value, SeedBefore(state), plain);
            }
        }
    }
}

// Many seeds at the dense mutation values of running worlds: mutations fall
// on every lane of a block, redraws carry across blocks, and states whose top
// byte equals their bound's (about one compare in 256) go both ways. At the
// two high values most weights of many blocks mutate, and those blocks are
// walked over the weights they keep.
TEST_P(DrawLoopsTest, GenesAndChildrenAreTheSameOverManySeeds) {
    for (float value : {0.02f, 0.004f, 0.0015f, 0.39f, 0.58f})
        for (uint32_t seed = 1; seed < 4000000000u; seed += 26843543u) {
            Rng plain{seed};
            Rng fast{seed};
            MutateGenePlain(plain, value, *a, *plainChild);
            MutateGeneFast(fast, value, *a, *fastChild);
            ExpectSame("gene", value, seed, plain, fast);
            ExpectSkipsLikeCopy(*a, value, seed, plain);
            Rng blocks = plain;
            InheritBlueWeightsPlain(plain, value, *a, *b, *plainChild);
            InheritBlueWeightsFast(fast, value, *a, *b, *fastChild);
            ExpectSame("blue", value, seed, plain, fast);
            InheritBlueWeightsBlocks(blocks, value, *a, *b, *fastChild);
            ExpectSame("blue in blocks", value, seed, plain, blocks);
            if (HasFailure()) return;
        }
}

// A child on one of its parents' records, which the store never hands out,
// still comes out as the plain loop makes it.
TEST_P(DrawLoopsTest, BlueChildOnItsParentsRecordIsTheSame) {
    *plainChild = *a;
    *fastChild = *a;
    Rng plain{5};
    Rng fast{5};
    InheritBlueWeightsPlain(plain, 0.3f, *plainChild, *b, *plainChild);
    InheritBlueWeightsFast(fast, 0.3f, *fastChild, *b, *fastChild);
    ExpectSame("blue on A", 0.3f, 5, plain, fast);
}

INSTANTIATE_TEST_SUITE_P(Genes, DrawLoopsTest,
                         ::testing::Values(Tags::Empty, Tags::Extremes, Tags::Random, Tags::Runs));

}  // namespace
}  // namespace ambrel
