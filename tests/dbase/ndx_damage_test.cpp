// Damaged index files: each gives a status, never a crash or a hang.
#include <functional>

#include "dbase_fixture.h"

namespace zeb {
namespace {

class NdxDamageTest : public DbaseTest {
 protected:
  // An index of 300 keys of length 4 (42 a page): a root over several leaves.
  std::vector<uint8_t> Build() {
    int h = 0;
    EXPECT_EQ(kit_->IndexOpen(h, "GOOD", 3, 0, "T", 4, 0, 2), 0);
    for (int i = 1; i <= 300; ++i) EXPECT_EQ(kit_->IndexAddKey(h, std::to_string(1000 + i * 7 % 300), i), 0);
    EXPECT_EQ(kit_->IndexClose(h), 0);
    return ReadBytes("GOOD.NDX");
  }
  // Opens the damaged file and walks it every way; returns the first status
  // that was not 0, 122 or 123.
  int Exercise(const std::vector<uint8_t>& bytes) {
    WriteBytes("BAD.NDX", bytes);
    int h = 0;
    int st = kit_->IndexOpen(h, "BAD", 3, 0, "", 0, 0, 0);
    if (st != 0) {
      EXPECT_EQ(h, 0);
      return st;
    }
    int worst = 0;
    auto note = [&](int s) {
      if (s != 0 && s != 122 && s != 123 && worst == 0) worst = s;
    };
    std::string key;
    int record = 0;
    for (int mode : {-2, 2}) {
      int s = kit_->IndexMove(h, key, record, mode);
      note(s);
      for (int i = 0; i < 400 && s == 0; ++i) {
        s = kit_->IndexMove(h, key, record, mode == -2 ? 1 : -1);
        note(s);
      }
    }
    for (std::string seek : {"", "1", "12", "1200", "9"}) {
      key = seek;
      note(kit_->IndexMove(h, key, record, 0));
    }
    note(kit_->IndexAddKey(h, "1150", 999));
    note(kit_->IndexDeleteKey(h, "1007", 1));
    std::vector<std::string> problems;
    note(kit_->IndexCheck(h, problems));
    // The handle stays usable: it can be closed.
    int closing = h;
    EXPECT_EQ(kit_->IndexClose(closing), kKitOk);
    EXPECT_EQ(closing, 0);
    if (worst == 0 && !problems.empty()) worst = -1;  // damage seen by the check only
    return worst;
  }
};

TEST_F(NdxDamageTest, TheUndamagedFileIsSound) {
  std::vector<uint8_t> b = Build();
  ASSERT_GE(b.size(), 5u * 512);
  EXPECT_EQ(Exercise(b), 0);
}

TEST_F(NdxDamageTest, EachDamageGivesItsStatus) {
  const std::vector<uint8_t> good = Build();
  const uint32_t root = Le32At(good, 0);
  const size_t rootAt = size_t(root) * 512;
  ASSERT_NE(Le32At(good, rootAt + 4), 0u) << "root should be a branch";
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int status;
  };
  const Case cases[] = {
      {"truncated to part of the header", [](auto& b) { b.resize(300); }, 110},
      {"empty file", [](auto& b) { b.clear(); }, 110},
      {"truncated after the header", [](auto& b) { b.resize(600); }, 110},
      {"truncated by one leaf", [](auto& b) { b.resize(b.size() - 512); }, 110},
      {"root beyond the page count", [](auto& b) { Put32At(b, 0, 999); }, 110},
      {"root beyond the file", [&](auto& b) { Put32At(b, 4, 50); Put32At(b, 0, 40); }, 110},
      {"page count huge", [&](auto& b) { Put32At(b, 4, 0x60000008); }, 110},
      {"root page 0", [](auto& b) { Put32At(b, 0, 0); }, 110},
      {"key length 0", [](auto& b) { Put16At(b, 12, 0); }, 110},
      {"key length 101", [](auto& b) { Put16At(b, 12, 101); }, 110},
      {"keys per page 0", [](auto& b) { Put16At(b, 14, 0); }, 110},
      {"keys per page above a page", [](auto& b) { Put16At(b, 14, 60); }, 110},
      {"entry size below the key", [](auto& b) { Put16At(b, 18, 8); }, 110},
      {"numeric keys", [](auto& b) { Put16At(b, 16, 1); }, 112},
      {"root count above a page", [&](auto& b) { Put32At(b, rootAt, 43); }, 111},
      {"root count huge", [&](auto& b) { Put32At(b, rootAt, 0xFFFFFFFF); }, 111},
      {"root points back at itself", [&](auto& b) { Put32At(b, rootAt + 4, root); }, 111},
      {"child beyond the file", [&](auto& b) { Put32At(b, rootAt + 4, 4000); }, 111},
      {"child page 0 in the middle", [&](auto& b) { Put32At(b, rootAt + 4 + 12, 0); }, 111},
      {"leaf entry with a child", [&](auto& b) { Put32At(b, 512 + 4 + 12, 2); }, 111},
      {"leaf count above a page", [&](auto& b) { Put32At(b, 512, 200); }, 111},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.damage(b);
    EXPECT_EQ(Exercise(b), c.status) << c.what;
  }
}

TEST_F(NdxDamageTest, ALoopBetweenTwoBranchesEnds) {
  // Root branch -> new branch page -> back to the root.
  std::vector<uint8_t> b = Build();
  const uint32_t root = Le32At(b, 0);
  const uint32_t pages = Le32At(b, 4);
  b.resize(b.size() + 512, 0);
  const size_t at = size_t(pages) * 512;
  Put32At(b, at, 0);       // a branch with no keys...
  Put32At(b, at + 4, root);  // ...whose only child is the root
  Put32At(b, 4, pages + 1);
  Put32At(b, size_t(root) * 512 + 4, pages);
  EXPECT_EQ(Exercise(b), 111);
}

TEST_F(NdxDamageTest, CheckFindsKeysOutOfOrderAndUnreferencedPages) {
  std::vector<uint8_t> b = Build();
  // Swap the first key of the first leaf with a large one.
  b[512 + 4 + 8] = '9';
  WriteBytes("ORDER.NDX", b);
  std::vector<std::string> problems;
  ASSERT_EQ(CheckIndexFile(*fs_, "ORDER", problems), 0);
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("out of order"), std::string::npos) << problems[0];

  b = Build();
  b.resize(b.size() + 512, 0);
  Put32At(b, 4, Le32At(b, 4) + 1);
  WriteBytes("ORPHAN.NDX", b);
  ASSERT_EQ(CheckIndexFile(*fs_, "ORPHAN", problems), 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("not referenced"), std::string::npos) << problems[0];

  b = Build();
  Put32At(b, 4, Le32At(b, 4) + 3);  // pages counted that the file does not hold
  WriteBytes("SHORT.NDX", b);
  EXPECT_EQ(CheckIndexFile(*fs_, "SHORT", problems), 110);
}

}  // namespace
}  // namespace zeb
