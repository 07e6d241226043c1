#include "game/vehicle/ControllerManager.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"

engine::Ref<ControllerManager> ControllerManager::_Instance;

void ControllerManager::onCreate() {
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<ControllerManager>(this);
}

void ControllerManager::start() { _WaitingFirstContact = false; }

void ControllerManager::update() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    const bool allow = gm && gm->AllowContact();
    if (_RequireFirstContact) {
        if (!allow) return;
        // Re-armed every frame, so every frame with the finger down releases the car.
        _WaitingFirstContact = true;
    }
    const auto& pointer = engine::pointer();
    // A press that lands on a button or a panel (pause, menus) is the UI's, not steering.
    if (pointer.pressedThisFrame) {
        auto* ui = host().system<engine::UiSystem>();
        _PressOnUi = ui && ui->catchesTap(pointer.x, pointer.y);
    }
    if (pointer.held && !_PressOnUi) {
        if (allow && _WaitingFirstContact) {
            _WaitingFirstContact = false;
            // A car the game stopped at the end of a run stays stopped, finger or not.
            CarBehavior* car = gm->MainCar();
            if (car && !car->RunOver()) car->_ForceStop = false;
        }
        const int half = int(pointer.screenWidth) / 2;
        // A zero-width screen (no window yet) cannot steer.
        _Rate = half != 0 ? (float(pointer.x) - float(half)) / float(half) : 0.f;
        if (_Guidance) {
            engine::Vec3 p = _Guidance->position();
            p.x = std::clamp(p.x + 60.f * _Rate * host().time().deltaTime(), -10.f, 10.f);
            _Guidance->setPosition(p);
        }
    }
    if (pointer.releasedThisFrame) {
        _Rate = 0.f;
        _PressOnUi = false;
    }
}
