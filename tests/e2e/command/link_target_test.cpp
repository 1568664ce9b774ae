// The symbolic links a sysop set up, end to end: the file at the end of the chain is
// written and the links stay; a chain that leads nowhere names where it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/command/command_support.h"
#include "support/row_name.h"

namespace kvasdorn::e2e {
namespace {

using ::kvasdorn::testing_support::PrintTo;

// A board, a node's directory and a directory of links; the door file ZELK/CHAIN.TXT
// is a link, and the file at the end of its chain is what COPY must write.
struct LinkRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // path, text; "@" is the test dir
  std::string target;
};

class LinkedDestinations : public KvasdornCommand, public ::testing::WithParamInterface<LinkRow> {
 protected:
  void SetUp() override {
    for (const char* directory : {"ZELK", "NODES", "NODES/1", "LINKS"})
      MakeDirectory(dir_ / directory);
  }
  std::string Text(std::string text) const {
    if (text.starts_with('@')) text.replace(0, 1, dir_.path() + "/");
    return text;
  }
  void MakeLinks() {
    for (const auto& [path, text] : GetParam().links) MakeLink(Text(text), dir_ / path);
  }
  std::vector<std::vector<std::string>> Listings() const {
    return {ListDirectory(dir_ / "ZELK"), ListDirectory(dir_ / "NODES/1"),
            ListDirectory(dir_ / "LINKS"), ListDirectory(dir_.path())};
  }
};

TEST_P(LinkedDestinations, KeepTheLinksAndReplaceTheFinalTarget) {
  const std::string target = dir_ / GetParam().target;
  WriteFile(target, "the previous caller's door file, longer than the new one\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  MakeLinks();
  WriteFile(dir_ / "CHAIN.OUT", AllBytes());
  const std::vector<std::vector<std::string>> before = Listings();
  ExpectCopied(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"));
  for (const auto& [path, text] : GetParam().links) EXPECT_EQ(LinkText(dir_ / path), Text(text));
  EXPECT_EQ(ReadFile(target), AllBytes());
  EXPECT_EQ(FileMode(target), 0640u);
  EXPECT_EQ(Listings(), before) << "a temporary file was left, or a name changed";
}

const LinkRow kLinkRows[] = {
    {"LinkBesideItsTarget", {{"ZELK/CHAIN.TXT", "chain.real"}}, "ZELK/chain.real"},
    {"RelativeLinkToAnotherDirectory",
     {{"ZELK/CHAIN.TXT", "../NODES/1/chain.txt"}},
     "NODES/1/chain.txt"},
    {"AbsoluteLink", {{"ZELK/CHAIN.TXT", "@NODES/1/chain.txt"}}, "NODES/1/chain.txt"},
    {"ChainOfLinks",
     {{"ZELK/CHAIN.TXT", "../LINKS/first"},
      {"LINKS/first", "second"},
      {"LINKS/second", "@NODES/1/chain.txt"}},
     "NODES/1/chain.txt"},
    {"LinkThroughALinkedDirectory",
     {{"LINKS/node", "../NODES/1"}, {"ZELK/CHAIN.TXT", "../LINKS/node/chain.txt"}},
     "NODES/1/chain.txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LinkedDestinations, ::testing::ValuesIn(kLinkRows),
                         ::kvasdorn::testing_support::RowName());

// A link that leads nowhere names where it ends, creates nothing and changes no link.
struct BrokenLinkRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;
  std::string message;
};

class BrokenLinks : public KvasdornCommand, public ::testing::WithParamInterface<BrokenLinkRow> {};

TEST_P(BrokenLinks, NameTheirCauseAndChangeNothing) {
  MakeDirectory(dir_ / "ZELK");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  for (const auto& [path, text] : GetParam().links) MakeLink(text, dir_ / path);
  ExpectFailure(Line("COPY CHAIN.OUT ZELK\\CHAIN.TXT"), GetParam().message);
  for (const auto& [path, text] : GetParam().links) EXPECT_EQ(LinkText(dir_ / path), text);
  std::vector<std::string> names;
  for (const auto& link : GetParam().links) names.push_back(link.first.substr(5));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), names);
  EXPECT_EQ(ListDirectory(dir_.path()), (std::vector<std::string>{"CHAIN.OUT", "ZELK"}));
}

const BrokenLinkRow kBrokenLinkRows[] = {
    {"TargetMissing",
     {{"ZELK/CHAIN.TXT", "chain.real"}},
     "Link target not found - ZELK/chain.real"},
    {"TargetsDirectoryMissing",
     {{"ZELK/CHAIN.TXT", "../GONE/chain.txt"}},
     "Link target not found - ZELK/../GONE/chain.txt"},
    {"LastOfAChainMissing",
     {{"ZELK/CHAIN.TXT", "middle"}, {"ZELK/middle", "last"}},
     "Link target not found - ZELK/last"},
    {"Loop",
     {{"ZELK/CHAIN.TXT", "other"}, {"ZELK/other", "CHAIN.TXT"}},
     "Path not found - ZELK\\CHAIN.TXT"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BrokenLinks, ::testing::ValuesIn(kBrokenLinkRows),
                         ::kvasdorn::testing_support::RowName());

// The node's own directory holds a link to the door file in the board's closed one.
TEST_F(KvasdornCommandAsNobody, LinkIntoClosedDirectoryWritesTheTargetInPlace) {
  MakeDirectory(dir_ / "NODE", 0777);
  MakeDirectory(dir_ / "ZELK", 0755);
  WriteFile(dir_ / "ZELK/CHAIN.TXT", "old door file");
  ASSERT_EQ(chmod((dir_ / "ZELK/CHAIN.TXT").c_str(), 0666), 0);
  MakeLink("../ZELK/CHAIN.TXT", dir_ / "NODE/CHAIN.TXT");
  WriteFile(dir_ / "CHAIN.OUT", "new");
  ExpectCopied(LineAsNobody("COPY CHAIN.OUT NODE\\CHAIN.TXT"));
  EXPECT_EQ(LinkText(dir_ / "NODE/CHAIN.TXT"), "../ZELK/CHAIN.TXT");
  EXPECT_EQ(ReadFile(dir_ / "ZELK/CHAIN.TXT"), "new");
  EXPECT_EQ(ListDirectory(dir_ / "NODE"), std::vector<std::string>{"CHAIN.TXT"});
  EXPECT_EQ(ListDirectory(dir_ / "ZELK"), std::vector<std::string>{"CHAIN.TXT"});
}

}  // namespace
}  // namespace kvasdorn::e2e
