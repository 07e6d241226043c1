/*
 * Feeds JSON text to parseRoadMapRecord and checks the three outcomes it can have: a record read
 * in full, a record read with warnings, and a refusal with an error text. The text is made in
 * memory, nearly always by recordText, and the label "r.json" is passed in as the file name that
 * messages begin with. Accepted records are checked field by field and by their exact number of
 * warnings. Refusals are checked by how the message begins, so its wording, entry indexes and
 * printed numbers are part of what these tests hold fixed.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/author/road_map_record.h"

namespace {
// A record around `data` (the entries' JSON) and optional extra members.
std::string recordText(const std::string& data, const std::string& extra = "", const std::string& amount = "2") {
    // The arguments are pasted in as raw JSON, so `extra` has to bring its own leading comma and
    // `amount` can be any number text. With data "" and amount "-1" the result ends in "amount":
    // -1}, "data": []}.
    return R"({"id": 3, "roadInfo": {"name": "R", "amount": )" + amount + R"(}, "data": [)" + data + "]" + extra + "}";
}
}  // namespace

// The ZombieBoss entry is accepted here because no zombie entry follows it; the last refusal case
// below puts a ZombieZone after one and is turned down. The FinalGate may stand last since no
// other gate comes after it.
TEST(RoadMapRecord, ReadsEntriesZonesAndWarnsOfAZombieNameThatPlacesNothing) {
    RoadMapRecord r;
    std::string error;
    ASSERT_TRUE(
        parseRoadMapRecord(recordText(R"({"name": "Gear", "position": "-6,0,40", "value": 35, "showGateModel": true},
                      {"name": "ZombieGroup", "position": "0,0,80", "value": 12, "zombiePosition": "0,0,2", "zombieDamage": 1.5},
                      {"name": "ZombieBoss", "position": "0,0,90"},
                      {"name": "FinalGate", "position": "0,0,190"})",
                                      R"(, "zones": [{"tag": "SlowZone", "position": "0,0,95", "size": "24,4,30"}])"),
                           "r.json", r, error))
        << error;
    EXPECT_EQ(r.info.id, 3);
    EXPECT_EQ(r.info.roadInfo.amount, 2);
    // The size checks are ASSERTs because the lines after them index into the vectors. All four
    // entries are kept, including the one that only earns a warning.
    ASSERT_EQ(r.info.data.size(), 4u);
    EXPECT_EQ(r.info.data[0].value, 35);
    EXPECT_TRUE(r.info.data[0].showGateModel);
    EXPECT_EQ(r.info.data[1].zombiePosition, "0,0,2");
    EXPECT_FLOAT_EQ(r.info.data[1].zombieDamage, 1.5f);
    ASSERT_EQ(r.zones.size(), 1u);
    EXPECT_EQ(r.zones[0].size, engine::Vec3(24, 4, 30));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("data[2] (\"ZombieBoss\")"), std::string::npos) << r.warnings[0];
}

// The largest numbers the limits allow are taken; a gate that names no item is placed empty, with
// a warning, as the builder does.
TEST(RoadMapRecord, TakesTheLimitsThemselvesAndWarnsOfAGateWithNoItem) {
    RoadMapRecord r;
    std::string error;
    // Each number sits exactly on its bound: position -20000 and 20000, gate value -100000 and
    // 100000, zombie count 500, damage 10000, size 1000 and amount 100. One step further for any
    // of them belongs with the refusals.
    ASSERT_TRUE(parseRoadMapRecord(
        recordText(R"({"name": "Fule", "position": "-20000,0,20000", "value": -100000},
                      {"name": "", "position": "0,0,10", "value": 100000},
                      {"name": "ZombieGroup", "position": "0,0,80", "value": 500, "zombiePosition": "0,0,2", "zombieDamage": 10000})",
                   R"(, "zones": [{"tag": "SlowZone", "position": "0,0,95", "size": "1000,4,1000"}])", "100"),
        "r.json", r, error))
        << error;
    // Exactly two warnings means that the ZombieGroup in data[2] raises none, and that warnings
    // come in entry order.
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0].rfind("r.json: data[0] (\"Fule\") names no item", 0), 0u) << r.warnings[0];
    EXPECT_EQ(r.warnings[1].rfind("r.json: data[1] (\"\") names no item", 0), 0u) << r.warnings[1];
}

// Each refusal names the file and the entry.
TEST(RoadMapRecord, RefusesBadInputNamingTheFileAndTheEntry) {
    // Holds std::string rather than const char* because recordText returns a temporary, whose
    // characters would be gone before the loops read them.
    struct Case {
        std::string text, expected;
    };
    // Apart from the first two, which break the JSON or its outermost type, and the one without
    // "data", the cases take a well-formed record and spoil one thing. The expected index shows
    // which entry is blamed: the gate after FinalGate is data[2], as the ZombieZone between them
    // is not a gate. 2147483647 still fits a 32-bit integer, so it gets past the type check and is
    // stopped by the range, which is 0..500 for a ZombieGroup and -100000..100000 for a Gear. A
    // size of 0 lies inside -1000..1000 and needs its own rule.
    const Case cases[] = {
        {"{\"id\": 3,", "r.json: not JSON"},
        {"[1, 2]", "r.json: a road-map record must be a JSON object"},
        {recordText(R"({"name": "Fuel", "position": "1,2"})"),
         "r.json: data[0]: \"position\" \"1,2\" needs three numbers"},
        {recordText(R"({"name": "Fuel", "position": "0,0,10"}, {"name": "ZombieGroup", "position": "0,0,9", "value": 3,
                        "zombiePosition": "0,zero,2"})"),
         "r.json: data[1]: \"zombiePosition\" \"0,zero,2\" needs three numbers"},
        {recordText(R"({"name": "ZombieGroup", "position": "0,0,9", "value": 3})"),
         "r.json: data[0]: \"zombiePosition\" \"\""},
        {recordText(R"({"name": "FinalGate", "position": "0,0,90"}, {"name": "ZombieZone", "position": "0,0,95"},
                        {"name": "Gear", "position": "0,0,99"})"),
         "r.json: data[0] (\"FinalGate\") comes before the gate data[2] (\"Gear\")"},
        {recordText("", "", "-1"), "r.json: roadInfo: \"amount\" cannot be negative (-1)"},
        {recordText(R"({"name": "ZombieGroup", "position": "0,0,9", "value": -4, "zombiePosition": "0,0,2"})"),
         "r.json: data[0]: a zombie count cannot be negative (-4)"},
        {recordText(R"({"name": "Fuel", "postion": "0,0,9"})"), "r.json: data[0]: unknown member \"postion\""},
        {recordText(R"({"name": "Fuel", "position": [0, 0, 9]})"), "r.json: data[0]: \"position\" must be a string"},
        {recordText(R"({"name": "Fuel", "position": "0,0,9", "value": 1.5})"),
         "r.json: data[0]: \"value\" must be a 32-bit integer"},
        {R"({"roadInfo": {"amount": 1}})", "r.json: \"data\" must be an array"},
        {recordText("", R"(, "zones": [{"tag": "FastZone", "position": "0,0,9", "size": "24,4,4"}])"),
         "r.json: zones[0]: \"tag\" must be \"SlowZone\" or \"WarningZone\""},
        {recordText("", R"(, "zones": [{"tag": "SlowZone", "position": "0,0,9", "size": "24,0,4"}])"),
         "r.json: zones[0]: every part of \"size\" must be above 0"},
        // Every number that sets how much is built has a limit, checked before any work.
        {recordText("", "", "100000"), "r.json: roadInfo: \"amount\" 100000 is outside 0..100"},
        {recordText("", "", "2147483647"), "r.json: roadInfo: \"amount\" 2147483647 is outside 0..100"},
        {recordText(R"({"name": "ZombieGroup", "position": "0,0,9", "value": 2147483647, "zombiePosition": "0,0,2"})"),
         "r.json: data[0]: \"value\" 2147483647 is outside 0..500"},
        {recordText(R"({"name": "Gear", "position": "0,0,9", "value": 2147483647})"),
         "r.json: data[0]: \"value\" 2147483647 is outside -100000..100000"},
        {recordText(R"({"name": "ZombieZone", "position": "0,0,9", "zombieDamage": 1e300})"),
         "r.json: data[0]: \"zombieDamage\" 1e+300 is outside 0..10000"},
        {recordText(R"({"name": "ZombieZone", "position": "0,0,9", "zombieDamage": -1})"),
         "r.json: data[0]: \"zombieDamage\" -1 is outside 0..10000"},
        {recordText(R"({"name": "Fuel", "position": "0,3e38,9"})"),
         "r.json: data[0]: \"position\" \"0,3e38,9\": 3e+38 is outside -20000..20000"},
        {recordText(R"({"name": "Fuel", "position": "1,2,3,4"})"),
         "r.json: data[0]: \"position\" \"1,2,3,4\" needs three numbers"},
        {recordText("", R"(, "zones": [{"tag": "SlowZone", "position": "0,0,9", "size": "24,4,1e9"}])"),
         "r.json: zones[0]: \"size\" \"24,4,1e9\": 1e+09 is outside -1000..1000"},
        {recordText("", R"(, "zones": [{"tag": "SlowZone", "position": "0,0,9", "size": "24,4,3e38"}])"),
         "r.json: zones[0]: \"size\" \"24,4,3e38\": 3e+38 is outside"},
        {recordText(R"({"name": "ZombieBoss", "position": "0,0,9"}, {"name": "ZombieZone", "position": "0,0,20"})"),
         "r.json: data[0] (\"ZombieBoss\") places nothing, so the zombie entry data[1] (\"ZombieZone\") after it"},
    };
    // Too many entries, built rather than written out.
    std::string many, zones;
    // Runs i from 0 to 500, which makes 501 entries, one over the limit. The comma goes before
    // each entry but the first, and every entry is valid by itself, so only the count can cause
    // the refusal.
    for (int i = 0; i < 501; ++i) many += std::string(i ? "," : "") + R"({"name": "Fuel", "position": "0,0,9"})";
    for (int i = 0; i < 101; ++i)
        zones += std::string(i ? "," : "") + R"({"tag": "SlowZone", "position": "0,0,9", "size": "24,4,4"})";
    const Case counted[] = {
        {recordText(many), "r.json: \"data\" has 501 entries, more than 500"},
        {recordText("", ", \"zones\": [" + zones + "]"), "r.json: \"zones\" has 101 entries, more than 100"},
    };
    // Kept apart from the loop below because that one prints the input on failure, and the 501
    // entries come to about 19,000 characters.
    for (const Case& c : counted) {
        RoadMapRecord r;
        std::string error;
        EXPECT_FALSE(parseRoadMapRecord(c.text, "r.json", r, error));
        // rfind with position 0 can only match at the very start, so this is a "starts with" test:
        // the expected text may stop early, but nothing may come before "r.json:".
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    }
    for (const Case& c : cases) {
        // A new record and error for each case, so a message left from the case before cannot
        // satisfy this one.
        RoadMapRecord r;
        std::string error;
        EXPECT_FALSE(parseRoadMapRecord(c.text, "r.json", r, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    }
}
