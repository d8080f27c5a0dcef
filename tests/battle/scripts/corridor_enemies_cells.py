#!/usr/bin/env python3
"""The first decisions of tests/battle/scripts/corridor_enemies.lua worked
out from AI stream 0 (the same stream recipes as first_enemy_cells.py) and
the enemy movement rules, apart from the code under test: all 22 steps
of the enemy of room 0 (0x20000003: the chase, then the search for the
doorway the player left by, then the trail steps along the corridor) and
of the enemy of room 2 (0x20000002: its circuit until the player enters room 2,
then the chase, the back steps and the circuit steps beside the player). Run: python3 tests/battle/scripts/corridor_enemies_cells.py
Exit 0 when the cells, the steps' act stamps and the end state's AI
streams 0 match corridor_enemies.golden."""
import math
import os
import sys

sys.dont_write_bytecode = True  # no cache files beside the scripts
from first_enemy_cells import OFF, Stream, cheb, taxi

ROOM0 = (21, 5, 30, 19)  # x0, y0, x1, y1 (exclusive ends), doorways (20, 17), (28, 19)
ROOM2 = (4, 17, 10, 30)  # doorways (10, 18), (8, 30)


DOORS = {(20, 17), (28, 19), (10, 18), (8, 30)}
# The corridor from room 0's doorway to room 2's, one cell wide, as the
# corridor battle's walk shows it (tests/battle/rules/logic/step/
# step_corridor_test.cpp); its other neighbours are walls.
CORRIDOR = {(x, 17) for x in range(13, 20)} | {(x, 18) for x in range(11, 14)}


def inside(room, c):
    return room[0] <= c[0] < room[2] and room[1] <= c[1] < room[3]


def can_step(room, me, d, occupied):
    """A step onto a free cell of the room or a doorway; a diagonal step
    also needs both cells beside it open (no wall corner cut)."""
    def is_open(c):
        return inside(room, c) or c in DOORS or c in CORRIDOR

    cell = (me[0] + OFF[d][0], me[1] + OFF[d][1])
    if not is_open(cell) or cell in occupied:
        return False
    if d % 2 == 0:
        return True
    return all(is_open((me[0] + OFF[k % 8][0], me[1] + OFF[k % 8][1])) for k in (d - 1, d + 1))


def guarded(stream, room, me, target, occupied):
    """The guarded approach in a room: the stay candidate first, then the
    fitting directions shuffled, stably sorted by Chebyshev, taxicab."""
    cands = [(cheb(target, me), taxi(target, me), -1)]
    dirs = []
    for d, (dx, dy) in enumerate(OFF):
        c = (me[0] + dx, me[1] + dy)
        if inside(room, c) and c not in occupied:
            dirs.append((cheb(target, c), taxi(target, c), d))
    stream.shuffle(dirs)
    cands += dirs
    cands.sort(key=lambda c: (c[0], c[1]))
    d = cands[0][2]
    return None if d == -1 else ((me[0] + OFF[d][0], me[1] + OFF[d][1]), d)


def approach_cell(stream, room, me, target, occupied):
    """The cell approach: all 8 directions shuffled after the stay
    candidate, stably sorted by Chebyshev, taxicab, distance of centres; the
    first that can be stepped on (staying ends the search)."""
    cands = [(cheb(target, me), taxi(target, me), math.hypot(target[0] - me[0], target[1] - me[1]), -1)]
    dirs = []
    for d, (dx, dy) in enumerate(OFF):
        c = (me[0] + dx, me[1] + dy)
        dirs.append((cheb(target, c), taxi(target, c),
                     math.hypot(target[0] - c[0], target[1] - c[1]), d))
    stream.shuffle(dirs)
    cands += dirs
    cands.sort(key=lambda c: c[:3])
    for c in cands:
        d = c[3]
        if d == -1:
            return None
        if can_step(room, me, d, occupied):
            return ((me[0] + OFF[d][0], me[1] + OFF[d][1]), d)
    return None


def circuit_goal(stream, room, me, wander):
    x0, y0, x1, y1 = room
    mx, my = x0 + (x1 - x0) // 2, y0 + (y1 - y0) // 2
    sx = 1 if me[0] >= mx else -1
    sy = 1 if me[1] >= my else -1
    if wander > 0:
        sy = -sy
    else:
        sx = -sx
    jx = stream.below(3) - 1
    jy = stream.below(3) - 1
    tx = x0 + ((x1 - x0) * (3 if sy >= 0 else 1)) // 4 + jx
    ty = y0 + ((y1 - y0) * (3 if sx >= 0 else 1)) // 4 + jy
    return (min(max(tx, x0), x1 - 1), min(max(ty, y0), y1 - 1)), (jx, jy)


def player_cell(step):
    """The player's cell in the step's moving phase: a wait, eight steps
    west from (21, 17), one south, then west into room 2 (9, 18), where it
    waits from step 15 on."""
    if step == 1:
        return (21, 17)
    if step <= 9:
        return (22 - step, 17)
    if step == 10:
        return (13, 18)
    return (max(23 - step, 9), 18)


def room2_guarded(stream, me, target, occupied):
    """The guarded approach in room 2: the stay candidate first, then the
    fitting cells (room or doorway, free) shuffled, stably sorted by
    Chebyshev, taxicab; the first that can be stepped on."""
    cands = [(cheb(target, me), taxi(target, me), -1)]
    dirs = []
    for d, (dx, dy) in enumerate(OFF):
        c = (me[0] + dx, me[1] + dy)
        if (inside(ROOM2, c) or c in DOORS) and c not in occupied:
            dirs.append((cheb(target, c), taxi(target, c), d))
    stream.shuffle(dirs)
    cands += dirs
    cands.sort(key=lambda c: (c[0], c[1]))
    for c in cands:
        if c[2] == -1:
            return None
        if can_step(ROOM2, me, c[2], occupied):
            return ((me[0] + OFF[c[2]][0], me[1] + OFF[c[2]][1]), c[2])
    return None


def work_out(last=22):
    """0x20000003: up to the doorway (steps 1 to 12), then the corridor;
    0x20000002: its circuit while the player is away (1 to 13), the
    chase once the player stands in room 2 (14 on), its back steps and the
    circuit steps it takes when the guarded approach keeps it beside the
    player. The two enemies never come near each other nor draw from each
    other's stream, so their order does not matter here."""
    # AI stream 0 starts at the unit's own state (the end state's "seed").
    s3 = Stream(0x1CE359CF339FA960)  # 0x20000003, room 0, at (29, 6)
    s2 = Stream(0x32DCBB7A7B1B8FD0)  # 0x20000002, room 2, at (6, 21)
    e3, e2 = (29, 6), (6, 21)
    door = (20, 17)
    steps = []
    notes = []
    wander = 0
    chase = 0
    last_back_step = 0
    trail = [e3]  # 0x20000003's recent cells, newest first (limit 8)
    # The act counter: 8 before the first step's decisions, 6 between
    # steps, one per decision (both enemies in the acting phase, then each
    # that did not act in the moving phase: every such decision moves).
    act = 8
    stamps = []
    for step in range(1, last + 1):
        act += (6 if step > 1 else 0) + 2
        player = player_cell(step)
        moves = []
        if step == 1:
            # Sees the player in its room: chase 15 -> 14, guarded approach.
            r = guarded(s3, ROOM0, e3, player, {player, e2})
            notes.append('step 1 0x20000003 guarded approach -> %s' % (r,))
        elif step <= 12:
            # The player stands on the doorway (20, 17) (step 2) or west of
            # it in the corridor: out of the room and more than 2 cells
            # away, not seen; the old wait count (2, then 1) makes the
            # player's last doorway the goal, kept afterwards; the doorway
            # approach (avoid objects 1, no object here) steps towards it;
            # the doorway is entered from (21, 17) only (a diagonal step
            # would cut the wall's corner).
            r = approach_cell(s3, ROOM0, e3, door, {player, e2})
            notes.append('step %d 0x20000003 doorway approach -> %s' % (step, r))
        else:
            # In the corridor (the doorway counts as corridor): nobody seen,
            # no circuit: the trail step. All 8 neighbours shuffled, the
            # cells off the trail first, then the oldest; the first it can
            # step on: always the one open cell off the trail (west, south at
            # the bend (13, 17)). update_chase keeps the count: the trail's
            # newest cell (its own) lies in no room.
            cells = s3.shuffle(list(range(8)))

            def age(d):
                c = (e3[0] + OFF[d][0], e3[1] + OFF[d][1])
                return trail.index(c) if c in trail else len(trail) + 8

            cells.sort(key=lambda d: -age(d))
            r = None
            for d in cells:
                if can_step(ROOM0, e3, d, {player, e2}):
                    r = ((e3[0] + OFF[d][0], e3[1] + OFF[d][1]), d)
                    break
            notes.append('step %d 0x20000003 trail step -> %s' % (step, r))
        if r is not None:
            e3 = r[0]
            if e3 in trail:
                trail.remove(e3)
            trail.insert(0, e3)
            del trail[8:]
            moves.append((0x20000003, r[0], r[1]))
        occupied = {player, e3}
        if step >= 14 and cheb(e2, player) == 1 and last_back_step + 2 < step:
            # The acting phase: the back step (kind-158 row, chance 1.0,
            # no stream-0 draw): an act, no move, no moving decision.
            last_back_step = step
            notes.append('step %d 0x20000002 back step' % step)
            act += 1  # 0x20000003's moving decision only
            stamps.append(act)
            steps.append(moves)
            continue
        r = None
        if step >= 14:
            # The player in room 2: seen; below 3 in the target's room the
            # chase count becomes 15; the guarded approach to the player.
            if chase < 3:
                chase = 15
            chase -= 1
            r = room2_guarded(s2, e2, player, occupied)
            notes.append('step %d 0x20000002 chase %d -> %s' % (step, chase, r))
        if r is None:
            # Roaming (the player away, or kept beside it: no basic-attack
            # record, no plan): the circuit of room 2.
            if wander == 0:
                length = 10 + s2.below(21)
                negate = s2.chance(0.5)
                wander = -length if negate else length
                notes.append('step %d 0x20000002 circuit %d' % (step, wander))
            goal, jitter = circuit_goal(s2, ROOM2, e2, wander)
            wander += -1 if wander > 0 else 1
            r = approach_cell(s2, ROOM2, e2, goal, occupied)
            if r is not None and step >= 14:
                chase = 15
            notes.append('step %d 0x20000002 goal %s jitters %s wander %d -> %s' %
                         (step, goal, jitter, wander, r))
        if r is not None:
            e2 = r[0]
            moves.append((0x20000002, r[0], r[1]))
        act += 2
        stamps.append(act)
        steps.append(moves)
    return steps, notes, s2.s, s3.s, stamps


if __name__ == '__main__':
    steps, notes, stream2, stream3, stamps = work_out()
    for n in notes:
        print(n)
    here = os.path.dirname(os.path.abspath(__file__))
    golden, step, golden_stream2, golden_stream3, golden_stamps = [], [], None, None, []
    with open(os.path.join(here, 'corridor_enemies.golden')) as f:
        for line in f:
            if line.startswith('  state: ai 0x20000002 streams '):
                golden_stream2 = int(line.split()[4], 16)
            if line.startswith('  state: ai 0x20000003 streams '):
                golden_stream3 = int(line.split()[4], 16)
            if line.startswith('  order: move_t ') and ' first_step=0 ' in line:
                field = dict(w.split('=', 1) for w in line.split() if '=' in w)
                step.append((int(field['unit']), (int(field['cell_x']), int(field['cell_y'])),
                             int(field['direction'])))
            elif line.startswith('  order: turnend_t '):
                golden.append(step)
                golden_stamps.append(int(line.rsplit('act=', 1)[1]))
                step = []
    # The golden prints the moves in the acting order; compare per unit.
    got = [sorted(m) for m in steps]
    want = [sorted(g) for g in golden]
    # The end state's AI streams 0: nothing else draws from them.
    ok = (got == want and stream2 == golden_stream2 and stream3 == golden_stream3 and
          stamps == golden_stamps)
    print('act stamps', stamps)
    print('stream 0 of 0x20000002: 0x%016X, of 0x20000003: 0x%016X' % (stream2, stream3))
    for n, (a, b) in enumerate(zip(got, want), 1):
        if a != b:
            print('  step', n, 'worked out', a, 'golden', b)
    print('matches corridor_enemies.golden (all 22 steps, act stamps, both AI streams 0)' if ok else 'DIFFERS from the golden')
    raise SystemExit(0 if ok else 1)
