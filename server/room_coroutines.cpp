// Rooms run as coroutines (RoomsAs::coroutines): each on the socket thread that opened it, its
// home, which resumes it when a key, a stop or its time comes, and goes on with its sockets
// when the room waits again. A key read on the home's thread costs no wake-up at all; from
// another thread, the one wake-up that the inbox costs anyway.
#include "server_state.h"

#include <thread>

namespace server {

namespace {

void rooms_to_resume(struct ev_loop*, ev_prepare* watcher, int) {
    auto& service = *static_cast<Service*>(watcher->data);
    if (!service.runnable_here.empty()) service.state->run_rooms(service);
}

void room_time_came(struct ev_loop*, ev_timer* watcher, int) {
    auto& service = *static_cast<Service*>(watcher->data);
    service.state->room_times_due(service);
}

void forget_room_time(Service& service, RoomCoroutine& room) {
    auto found = service.room_time_of.find(&room);
    if (found == service.room_time_of.end()) return;
    service.room_times.erase({found->second, &room});
    service.room_time_of.erase(found);
}

// The loop's timer, at the first room's time.
void arm_room_timer(Service& service) {
    if (service.room_times.empty()) {
        ev_timer_stop(service.loop, &service.room_timer);
        return;
    }
    std::uint64_t first = service.room_times.begin()->first;
    if (ev_is_active(&service.room_timer) && service.room_timer_at == first) return;
    ev_timer_stop(service.loop, &service.room_timer);
    // The loop's idea of now is from its last wake-up: a timer set from it would come early.
    ev_now_update(service.loop);
    std::uint64_t now = now_ms();
    ev_timer_set(&service.room_timer, first > now ? static_cast<double>(first - now) / 1000.0 : 0.0, 0.0);
    ev_timer_start(service.loop, &service.room_timer);
    service.room_timer_at = first;
}

}  // namespace

void RoomEntry::room_runnable(RoomCoroutine& room) { state->room_runnable(*home, room); }
void RoomEntry::room_resume_at(RoomCoroutine& room, std::uint64_t steady_ms) {
    state->room_resume_at(*home, room, steady_ms);
}

void Server::State::serve_room_coroutines(Service& service) {
    ev_prepare_init(&service.resume_rooms, rooms_to_resume);
    service.resume_rooms.data = &service;
    ev_prepare_start(service.loop, &service.resume_rooms);
    ev_init(&service.room_timer, room_time_came);
    service.room_timer.data = &service;
}

void Server::State::room_runnable(Service& home, RoomCoroutine& room) {
    if (Service::current == &home) {
        // Resumed before the loop waits again, once whatever handed it over let go of its locks.
        home.runnable_here.push_back(&room);
        return;
    }
    bool was_idle;
    {
        std::lock_guard lock(home.inbox_mutex);
        was_idle = home.idle();
        home.runnable.push_back(&room);
    }
    if (was_idle) wake_soon(home);
}

void Server::State::room_resume_at(Service& home, RoomCoroutine& room, std::uint64_t steady_ms) {
    forget_room_time(home, room);
    home.room_times.emplace(steady_ms, &room);
    home.room_time_of.emplace(&room, steady_ms);
}

void Server::State::run_rooms(Service& service) {
    bool batching = service.batching;
    // Frames to this thread's own connections go out in one write each, after the rooms.
    service.batching = true;
    // A store that takes the rooms' records of this turn together: what they send other
    // threads waits too, until the store has the records.
    bool holding = !service.holding && Service::current == &service && journal && journal->hold_records();
    service.holding = service.holding || holding;
    while (!service.runnable_here.empty()) {
        service.resuming.swap(service.runnable_here);
        for (RoomCoroutine* room : service.resuming) {
            forget_room_time(service, *room);
            room->resume();
        }
        service.resuming.clear();
    }
    if (holding) {
        journal->settle_records();
        service.holding = false;
        release_held(service);
    }
    service.batching = batching;
    if (!batching) flush_dirty(service);
    if (service.loop) arm_room_timer(service);
}

void Server::State::room_times_due(Service& service) {
    std::uint64_t now = now_ms();
    while (!service.room_times.empty() && service.room_times.begin()->first <= now) {
        RoomCoroutine* room = service.room_times.begin()->second;
        forget_room_time(service, *room);
        room->time_is_up();  // hands itself over: to runnable_here, this being its home
    }
    run_rooms(service);
}

void Server::State::run_rooms_until(const std::vector<Service*>& homes, const std::function<bool()>& done) {
    while (!done()) {
        bool any = false;
        for (Service* service : homes) {
            {
                std::lock_guard lock(service->inbox_mutex);
                service->runnable_here.insert(service->runnable_here.end(), service->runnable.begin(),
                                              service->runnable.end());
                service->runnable.clear();
            }
            any = any || !service->runnable_here.empty();
            run_rooms(*service);
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace server
