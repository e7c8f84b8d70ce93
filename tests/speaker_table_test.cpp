// The table of speakers: tried in order, the first that opens plays, the others say why not.
#include <gtest/gtest.h>

#include "speaker_table.h"

namespace {

class Named final : public audio::Speaker {
public:
    explicit Named(const char* name) : name_(name) {}
    void set(unsigned) override {}
    const char* describe() const override { return name_; }

private:
    const char* name_;
};

// The opener writes the bare reason and returns null. The expected "card: no device; bell: no tty"
// therefore needs open_first to add the names and separators.
audio::SpeakerBackEnd fails(const char* name, const char* reason) {
    return {name, [reason](std::string& why_not) -> std::unique_ptr<audio::Speaker> {
                why_not = reason;
                return nullptr;
            }};
}

audio::SpeakerBackEnd opens(const char* name) {
    return {name, [name](std::string&) -> std::unique_ptr<audio::Speaker> { return std::make_unique<Named>(name); }};
}

TEST(SpeakerTable, TheFirstThatOpensPlaysAndThoseBeforeItSayWhyNot) {
    struct Case {
        const char* name;
        audio::SpeakerTable table;
        const char* chosen;  // nullptr: none opened
        std::string why_not;
    } cases[] = {
        {"the first opens", {opens("card"), opens("bell")}, "card", ""},
        {"the second, after a reason", {fails("card", "no device"), opens("bell")}, "bell", "card: no device"},
        {"none", {fails("card", "no device"), fails("bell", "no tty")}, nullptr, "card: no device; bell: no tty"},
        {"an empty table", {}, nullptr, ""},
    };
    // Both outputs start with leftovers, so a case passes only if open_first overwrites them:
    // chosen must turn null when nothing opens, and why_not empty when the first entry does.
    const audio::SpeakerBackEnd stale = opens("stale");
    for (const Case& c : cases) {
        const audio::SpeakerBackEnd* chosen = &stale;
        std::string why_not = "left over";
        auto speaker = audio::open_first(c.table, chosen, why_not);
        // Checked for an empty table too, and fatal because describe() is called through the
        // pointer below.
        ASSERT_NE(speaker, nullptr) << c.name;  // silent at worst
        EXPECT_EQ(why_not, c.why_not) << c.name;
        if (c.chosen) {
            ASSERT_NE(chosen, nullptr) << c.name;
            EXPECT_STREQ(chosen->name, c.chosen) << c.name;
            EXPECT_STREQ(speaker->describe(), c.chosen) << c.name;
        } else {
            EXPECT_EQ(chosen, nullptr) << c.name;
        }
    }
}

}  // namespace
