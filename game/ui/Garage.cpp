/*
 * The purse is loaded from the store once in start(), changed in memory by coins, bonuses and
 * purchases, and written back by Bank() only when the dirty flag is set. A run goes BeginRun(),
 * AddCoin() for each coin, then EndRun(), which pays at most once until the next BeginRun(). The
 * tiles are cloned at start, and a press on one leads to Choose(), which buys or picks the paint
 * and applies it to the car. Refresh() redraws the labels and tiles from the purse, so whatever
 * changes the purse calls it afterwards.
 */
#include "game/ui/Garage.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "engine/storage/store.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/CoinCounter.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/CarPaint.h"

engine::Ref<Garage> Garage::_Instance;

namespace {
// Appends `n` in decimal without a string of its own.
std::string& appendNumber(std::string& text, long long n) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
    return text.append(digits, end);
}
}  // namespace

namespace {
const char* const kCoinsKey = "Coins";
const char* const kOwnedKey = "PaintsOwned";
const char* const kPaintKey = "Paint";
const char* const kShowLevelKey = "ShowLevel";

// Tiles: three to a row, in reference pixels.
constexpr int kColumns = 3;
constexpr float kTileWidth = 220.f, kTileHeight = 128.f, kTileGap = 15.f;

const engine::Colour kTileChosen{0.18f, 0.42f, 0.25f, 1.f};
const engine::Colour kTileOwned{0.16f, 0.2f, 0.27f, 1.f};
const engine::Colour kTileLocked{0.1f, 0.12f, 0.16f, 1.f};
const engine::Colour kGold{0.95f, 0.76f, 0.19f, 1.f};
const engine::Colour kGrey{0.55f, 0.58f, 0.62f, 1.f};
const engine::Colour kWhite{1.f, 1.f, 1.f, 1.f};

// Returns null when the path or the component is missing, so callers can skip an optional part of
// a tile.
template <class T>
T* childComponent(engine::SceneObject& o, const char* path) {
    engine::Node* n = o.node().find(path);
    return n ? n->object().getComponent<T>() : nullptr;
}

void playClick() {
    if (Overlord* overlord = Overlord::_Instance.get())
        if (SoundManager* sound = overlord->_SoundManager.get()) sound->PlayUISound();
}
}  // namespace

SavedPurse SavedPurse::Read(const engine::Store& store, int paintJobs) {
    SavedPurse p;
    if (store.has(kCoinsKey)) {
        p.coins = store.getInt(kCoinsKey);
        if (p.coins < 0) {
            engine::log::warn("Garage: saved coin total " + std::to_string(p.coins) + " is below 0; starting at 0");
            p.coins = 0;
        }
    } else if (store.getInt(kShowLevelKey, 1) > 1) {
        // A new player has no purse yet; one who has won a level had one and lost it.
        engine::log::warn("Garage: no coin total is saved beside the level counter; starting at 0");
    }
    // One bit per paint job: 5 jobs give (1 << 5) - 1 = 31. Shifting a 32-bit value by 32 is
    // undefined, hence the separate case, and the floor of 1 keeps job 0 in the mask.
    const uint32_t all = paintJobs >= 32 ? ~0u : (1u << std::max(paintJobs, 1)) - 1u;
    // Bits for jobs beyond the catalogue are dropped, and bit 0 is forced on because the factory
    // paint is the fallback below.
    p.owned = (uint32_t(store.getInt(kOwnedKey, 1)) & all) | 1u;
    p.paint = store.getInt(kPaintKey, 0);
    // The range tests come first so that the shift only ever sees a valid bit number.
    if (p.paint < 0 || p.paint >= std::max(paintJobs, 1) || !(p.owned & (1u << p.paint))) {
        engine::log::warn("Garage: saved paint job " + std::to_string(p.paint) +
                          " is not one the player owns; the factory paint is used");
        p.paint = 0;
    }
    return p;
}

void SavedPurse::Write(engine::Store& store) const {
    store.setInt(kCoinsKey, coins);
    store.setInt(kOwnedKey, int32_t(owned));
    store.setInt(kPaintKey, paint);
}

void Garage::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_PaintJobs);
    SERIALIZED(_WinBonus);
    SERIALIZED(_Panel);
    SERIALIZED(_TxtPurse);
    SERIALIZED(_TxtNotice);
    SERIALIZED(_TxtRunCoins);
    SERIALIZED(_Grid);
    SERIALIZED(_Tile);
    SERIALIZED(_Counter);
    OPERATION(Action_Open);
    OPERATION(Action_Close);
}

void Garage::onCreate() {
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<Garage>(this);
}

void Garage::start() {
    if (int(_PaintJobs.size()) > kMaxPaintJobs) {
        engine::log::error("Garage: " + std::to_string(_PaintJobs.size()) + " paint jobs are authored; only the first " +
                           std::to_string(kMaxPaintJobs) + " can be kept");
        _PaintJobs.resize(kMaxPaintJobs);
    }
    // Index 0 must exist, since the purse falls back to it.
    if (_PaintJobs.empty()) _PaintJobs.push_back(PaintJob{"FACTORY", 0, true, {}, {}});
    // Read only after the catalogue has its final length, because that length decides which owned
    // bits and paint index are accepted.
    purse_ = SavedPurse::Read(host().store(), int(_PaintJobs.size()));
    BuildTiles();
    // Action_Close() returns early when the garage is already closed, so it is marked open here to
    // make the call really hide the panel.
    open_ = true;
    Action_Close();
    Refresh();
}

void Garage::onDestroy() {
    // Coins are not written as they are earned, so any still unsaved go to the store before the
    // component goes.
    Bank();
    // A duplicate destroyed in onCreate() must not clear the reference to the first garage.
    if (_Instance.get() == this) _Instance.reset();
}

// Null means the car keeps its models' own colours; an index outside the catalogue is treated the
// same way.
const PaintJob* Garage::ChosenPaint() const {
    if (purse_.paint <= 0 || purse_.paint >= int(_PaintJobs.size())) return nullptr;
    const PaintJob& job = _PaintJobs[size_t(purse_.paint)];
    return job.factory ? nullptr : &job;
}

bool Garage::Owns(int index) const {
    // The range tests also guard the shift, which is undefined for a negative count or one of 32
    // and above.
    return index >= 0 && index < int(_PaintJobs.size()) && index < 32 && (purse_.owned & (1u << index));
}

void Garage::AddCoin(engine::Vec3 position) {
    if (purse_.coins < std::numeric_limits<int>::max()) ++purse_.coins;
    ++runCoins_;
    // Only marked here, so a coin costs no store write in the middle of play.
    dirty_ = true;
    if (CoinCounter* counter = _Counter.get()) counter->Fly(position);
    Refresh();
}

void Garage::EndRun(bool won) {
    // The final gate can report the same win several times; without this the bonus would be paid
    // each time.
    if (runEnded_) return;
    runEnded_ = true;
    if (won) {
        // The sum is made in 64 bits and then capped, so a nearly full purse stops at the int
        // maximum instead of overflowing.
        purse_.coins = int(std::min<int64_t>(int64_t(purse_.coins) + _WinBonus, std::numeric_limits<int>::max()));
        runCoins_ += _WinBonus;
        dirty_ = true;
    }
    Bank();
    Refresh();
}

void Garage::BeginRun() {
    // Banks first, so coins from a level that was left without EndRun() are kept; only the run's
    // count is reset.
    Bank();
    runCoins_ = 0;
    runEnded_ = false;
    Refresh();
}

void Garage::Bank() {
    if (!dirty_) return;
    dirty_ = false;
    purse_.Write(host().store());
}

bool Garage::Choose(int index) {
    if (index < 0 || index >= int(_PaintJobs.size())) return false;
    const PaintJob& job = _PaintJobs[size_t(index)];
    if (!Owns(index)) {
        // A purse of 60 against a price of 100 gives "NEED 40 MORE COINS" and changes nothing; a
        // purse equal to the price is enough.
        if (purse_.coins < job.price) {
            Notice("NEED " + std::to_string(job.price - purse_.coins) + " MORE COINS");
            return false;
        }
        purse_.coins -= job.price;
        purse_.owned |= 1u << index;
        Notice(job.name + " BOUGHT!");
    } else {
        Notice("PAINT: " + job.name);
    }
    // Set before RepaintCar() and Refresh(), which both read the chosen index from the purse.
    purse_.paint = index;
    dirty_ = true;
    Bank();  // a purchase is never left to a later write
    playClick();
    RepaintCar();
    Refresh();
    return true;
}

void Garage::RepaintCar() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    if (CarPaint* paint = car ? car->object().getComponent<CarPaint>() : nullptr) paint->Apply(ChosenPaint());
}

void Garage::Notice(std::string text) {
    if (engine::TextLabel* notice = _TxtNotice.get()) notice->setText(std::move(text));
}

void Garage::Action_Open() {
    if (open_) return;
    open_ = true;
    playClick();
    Notice("PICK A PAINT JOB");
    if (engine::Group* panel = _Panel.get()) {
        panel->setAlpha(1.f);
        panel->setInteractable(true);
        panel->setBlocksTouches(true);
    }
    Refresh();
}

void Garage::Action_Close() {
    if (!open_) return;
    open_ = false;
    if (engine::Group* panel = _Panel.get()) {
        panel->setAlpha(0.f);
        panel->setInteractable(false);
        panel->setBlocksTouches(false);
    }
}

void Garage::update() {
    engine::SystemKeys& keys = engine::systemKeys();
    // While the garage is closed the key press stays set for others to read, and it also banks the
    // purse below.
    if (open_ && keys.backPressed) {
        // The garage comes before the pause menu in the scene: the key closes the garage only.
        keys.backPressed = false;
        playClick();
        Action_Close();
    }
    // A phone may end a game it sent to the background without another word.
    if (keys.focusLost || keys.backPressed) Bank();
}

void Garage::BuildTiles() {
    engine::SceneObject* proto = _Tile.get();
    engine::Node* grid = _Grid.get();
    if (!proto || !grid) return;
    // The prototype only serves as a pattern and stays hidden; each clone is switched on by
    // itself.
    proto->setActive(false);
    const int n = int(_PaintJobs.size());
    // Rounds up, so 7 paint jobs take 3 rows.
    const int rows = (n + kColumns - 1) / kColumns;
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* tile = host().clone(*proto, *grid);
        tile->setName("Tile" + std::to_string(i));
        tile->setActive(true);
        // Centred in the grid, row by row from the top; a short last row is centred too.
        const int row = i / kColumns, inRow = std::min(kColumns, n - row * kColumns);
        // Tiles are 235 apart, so a full row sits at -235, 0 and 235; a single tile in the last
        // row gets 0.
        const float x = (float(i % kColumns) - float(inRow - 1) * 0.5f) * (kTileWidth + kTileGap);
        // Three rows sit at 143, 0 and -143, the first row highest.
        const float y = (float(rows - 1) * 0.5f - float(row)) * (kTileHeight + kTileGap);
        if (auto* rect = tile->getComponent<engine::UiRect>())
            rect->setOffsets({x - kTileWidth * 0.5f, y - kTileHeight * 0.5f}, {x + kTileWidth * 0.5f, y + kTileHeight * 0.5f});
        const PaintJob& job = _PaintJobs[size_t(i)];
        if (auto* name = childComponent<engine::TextLabel>(*tile, "Name")) name->setText(job.name);
        // The factory tile shows the first model's own colours.
        if (auto* swatch = childComponent<engine::Image>(*tile, "Swatch"); swatch && !job.factory) swatch->setColour(job.body);
        if (auto* stripe = childComponent<engine::Image>(*tile, "Swatch/Stripe"); stripe && !job.factory)
            stripe->setColour(job.trim);
        if (auto* button = tile->getComponent<engine::Button>()) {
            // The listener holds a reference that it checks at each press, so it does nothing once
            // the garage is gone.
            engine::Ref<Garage> self(this);
            button->addListener([self, i] {
                if (Garage* g = self.get()) g->Choose(i);
            });
        }
        // Appended in catalogue order: Refresh() uses a tile's position as its paint job index.
        tiles_.emplace_back(tile);
    }
}

void Garage::Refresh() {
    // One buffer serves each label in turn, so a text must be handed over before the next assign()
    // overwrites it.
    std::string& text = text_;
    if (engine::TextLabel* purse = _TxtPurse.get()) purse->setText(appendNumber(text.assign(""), purse_.coins));
    if (engine::TextLabel* run = _TxtRunCoins.get())
        run->setText(appendNumber(appendNumber(text.assign("+"), runCoins_).append(" COINS   TOTAL "), purse_.coins));
    for (size_t i = 0; i < tiles_.size(); ++i) {
        engine::SceneObject* tile = tiles_[i].get();
        if (!tile) continue;
        const int index = int(i);
        const bool owned = Owns(index), chosen = index == purse_.paint;
        if (auto* back = tile->getComponent<engine::Image>())
            back->setColour(chosen ? kTileChosen : owned ? kTileOwned : kTileLocked);
        if (auto* state = childComponent<engine::TextLabel>(*tile, "State")) {
            const int price = _PaintJobs[i].price;
            state->setText(chosen  ? std::string_view("ON THE CAR")
                           : owned ? std::string_view("OWNED")
                                   : std::string_view(appendNumber(text.assign(""), price).append(" COINS")));
            // Gold marks a locked job the purse can pay for now, grey one it cannot.
            state->setColour(chosen || owned ? kWhite : purse_.coins >= price ? kGold : kGrey);
        }
    }
}
