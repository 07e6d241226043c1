#pragma once
// The coin purse and the garage. Every zombie the car throws pays a coin and every won level a
// bonus; the purse is kept in the persistent store beside the level counter and buys paint jobs
// for the car (one job paints all three car models). The garage screen opens from the win screen
// and from the pause menu; Escape or the back button closes it and goes no further.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/colour.h"

namespace engine {
class Group;
class Store;
class TextLabel;
}  // namespace engine
class CoinCounter;

// One paint job of the garage's catalogue. The factory job keeps each model's own colours.
struct PaintJob {
    ENGINE_RECORD(PaintJob);
    std::string name;
    int price = 0;
    bool factory = false;
    // The panels (chassis, cabin) and the trim (stripe, wing).
    engine::Colour body, trim;
    static void describe(engine::RecordBuilder<PaintJob>& t) {
        SERIALIZED(name);
        SERIALIZED(price);
        SERIALIZED(factory);
        SERIALIZED(body);
        SERIALIZED(trim);
    }
};

// What the store keeps for the garage.
struct SavedPurse {
    int coins = 0;
    // Bit i: paint job i is owned. Job 0 is always owned.
    uint32_t owned = 1;
    int paint = 0;

    // Reads the purse; a value that cannot be right is logged and replaced (coins 0, the
    // factory paint), so a damaged store never costs the player more than that value.
    static SavedPurse Read(const engine::Store& store, int paintJobs);
    void Write(engine::Store& store) const;
};

class Garage : public engine::Component {
    ENGINE_COMPONENT(Garage, engine::Component)
public:
    // The garage of the loaded play scene.
    static engine::Ref<Garage> _Instance;
    // At most this many paint jobs: one stored integer holds the owned set.
    static constexpr int kMaxPaintJobs = 31;

    // The catalogue, in shop order; the first entry is the factory paint and costs nothing.
    std::vector<PaintJob> _PaintJobs;
    // Coins paid for each won level.
    int _WinBonus = 20;
    // The garage screen (hidden at alpha 0).
    engine::Ref<engine::Group> _Panel;
    // The purse on the garage screen, and a line under the tiles ("NEED 40 MORE COINS").
    engine::Ref<engine::TextLabel> _TxtPurse, _TxtNotice;
    // The win screen's line with the run's coins and the purse.
    engine::Ref<engine::TextLabel> _TxtRunCoins;
    // One tile is cloned from _Tile per paint job under _Grid, three to a row.
    engine::Ref<engine::Node> _Grid;
    engine::Ref<engine::SceneObject> _Tile;
    // The HUD counter the coins fly into.
    engine::Ref<CoinCounter> _Counter;

    static void describe(engine::TypeBuilder<Self>& t);

    int Coins() const { return purse_.coins; }
    // Coins of the level being played (the win bonus included once it is won).
    int RunCoins() const { return runCoins_; }
    // The chosen paint job's index, and the job itself (null for the factory paint).
    int Paint() const { return purse_.paint; }
    const PaintJob* ChosenPaint() const;
    bool Owns(int index) const;
    bool IsOpen() const { return open_; }

    // One coin for a zombie thrown by the car at `position`; it flies into the HUD counter.
    void AddCoin(engine::Vec3 position);
    // The level is won or lost: a win pays the bonus; both keep the purse. Once per level.
    void EndRun(bool won);
    // A level starts: its coins count from 0.
    void BeginRun();
    // Writes the purse when it changed since the last write.
    void Bank();
    // A tile's press: picks an owned paint job, or buys it when the purse holds its price.
    // Returns true when the job is the chosen one afterwards.
    bool Choose(int index);

    void Action_Open();
    void Action_Close();
    void update() override;

protected:
    void onCreate() override;
    void start() override;
    void onDestroy() override;

private:
    void BuildTiles();
    void Refresh();
    void RepaintCar();
    void Notice(std::string text);

    SavedPurse purse_;
    int runCoins_ = 0;
    bool runEnded_ = false;
    bool dirty_ = false;
    bool open_ = false;
    std::vector<engine::Ref<engine::SceneObject>> tiles_;
    // The labels' texts are made here, kept between refreshes (the win screen refreshes in play).
    std::string text_ = std::string(64, ' ');
};
