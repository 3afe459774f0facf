#include <gtest/gtest.h>

#include "command_line.h"

namespace varnek::host {
namespace {

struct ArgumentsCase
{
    const char* name;
    std::vector<QByteArray> argv;
    QStringList expected;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<ArgumentsCase>
{};

TEST_P(CommandLineTest, DropsProgramAndKeepsOrder)
{
    const ArgumentsCase& c = GetParam();
    std::vector<const char*> argv;
    for (const QByteArray& a : c.argv)
        argv.push_back(a.constData());
    EXPECT_EQ(readCommandLineArguments(int(argv.size()), argv.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(ArgumentsCase{"programOnly", {"/opt/varnek/varnek-pos"}, {}},
                      ArgumentsCase{"optionAndSpacedText",
                                    {"varnek-pos", "--store", "Caisse 2"},
                                    {QStringLiteral("--store"), QStringLiteral("Caisse 2")}},
                      ArgumentsCase{"arabic", {"varnek-pos", "متجر"}, {QStringLiteral("متجر")}},
                      // A byte sequence that is not UTF-8 becomes an empty text in its own place.
                      ArgumentsCase{"invalidInTheMiddle",
                                    {"varnek-pos", "a", QByteArray("\xff\xfe", 2), "b"},
                                    {QStringLiteral("a"), QString(), QStringLiteral("b")}},
                      ArgumentsCase{"loneSurrogateEncoded",
                                    {"varnek-pos", QByteArray("\xed\xa0\x80", 3)},
                                    {QString()}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace varnek::host
