#!/usr/bin/env python3
"""The first battle's enemy cells worked out from AI stream 0 (the xorshift64
step, the uniform index draw, the upward Fisher-Yates shuffle, the half
chance of two outputs), the decision rules of the enemy movement (chase
counter, guarded approach, circuit goal, cell approach) and the turn
driver's walk over the enemies (acting order, a walk ending at the first
decision that moves, walks repeated until nothing happens), apart from the
code under test. Run: python3 tests/battle/scripts/first_enemy_cells.py
[--trace]
In a scripted run the party chain holds no perceived unit, so after the
guarded approach to the player no second approach towards perceived targets
runs (targets_loop False); the other form is printed for comparison.
Checked: the win's moves of steps 1-4 (tests/battle/screen/
first_battle_test.cpp) and first_turns.golden whole: the moves of its 20
steps, each step's act stamp and the end state's AI stream 0 (read from the
golden file next to this script). Exit 0 when all match."""
import math

M64 = (1 << 64) - 1


class Stream:
    def __init__(self, state):
        self.s = state

    def next(self):  # one xorshift64 step, the low 32 bits
        s = self.s
        s ^= (s << 13) & M64
        s ^= s >> 7
        s ^= (s << 17) & M64
        self.s = s
        return s & 0xFFFFFFFF

    def below(self, n):  # the uniform index draw
        if n <= 1:
            return 0
        while True:
            r = self.next()
            if r // n < 0xFFFFFFFF // n or 0xFFFFFFFF % n == n - 1:
                return r % n

    def chance(self, p):
        o1 = self.next()
        o2 = self.next()
        return p > (o1 + o2 * 2.0**32) / 2.0**64

    def shuffle(self, items):
        for i in range(1, len(items)):
            j = self.below(i + 1)
            if j != i:
                items[i], items[j] = items[j], items[i]
        return items


OFF = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]
ROOM = (2, 2, 7, 7)  # x0, y0, x1, y1 (exclusive ends)


def in_room(x, y):
    return ROOM[0] <= x < ROOM[2] and ROOM[1] <= y < ROOM[3]


def cheb(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def taxi(a, b):
    return abs(a[0] - b[0]) + abs(a[1] - b[1])


def guarded(stream, me, target, occupied):
    """Guarded approach of an enemy: stay + fitting directions, shuffled,
    sorted by primary, taxicab (threats equal here); returns the new cell
    and facing, or None for staying."""
    cands = [(cheb(target, me), taxi(target, me), -1)]
    dirs = []
    for d, (dx, dy) in enumerate(OFF):
        c = (me[0] + dx, me[1] + dy)
        if in_room(*c) and c not in occupied:
            dirs.append((cheb(target, c), taxi(target, c), d))
    stream.shuffle(dirs)
    cands += dirs
    cands.sort(key=lambda c: (c[0], c[1]))
    d = cands[0][2]
    return None if d == -1 else ((me[0] + OFF[d][0], me[1] + OFF[d][1]), d)


def circuit_target(stream, me, wander):
    x0, y0, x1, y1 = ROOM
    mx, my = x0 + (x1 - x0) // 2, y0 + (y1 - y0) // 2
    sx = 1 if me[0] >= mx else -1
    sy = 1 if me[1] >= my else -1
    if wander > 0:
        sy = -sy
    else:
        sx = -sx
    tx = x0 + int(((x1 - x0) * (3 if sy >= 0 else 1)) / 4) + stream.below(3) - 1
    ty = y0 + int(((y1 - y0) * (3 if sx >= 0 else 1)) / 4) + stream.below(3) - 1
    return (min(max(tx, x0), x1 - 1), min(max(ty, y0), y1 - 1))


def approach_cell(stream, me, target, occupied):
    tc = (target[0] + 0.5, target[1] + 0.5)
    cands = [(0, cheb(target, me), taxi(target, me),
              math.hypot(tc[0] - me[0] - 0.5, tc[1] - me[1] - 0.5), -1)]
    dirs = []
    for d, (dx, dy) in enumerate(OFF):
        c = (me[0] + dx, me[1] + dy)
        dirs.append((0, cheb(target, c), taxi(target, c),
                     math.hypot(tc[0] - c[0] - 0.5, tc[1] - c[1] - 0.5), d))
    stream.shuffle(dirs)
    cands += dirs
    cands.sort(key=lambda c: c[:4])
    for c in cands:
        d = c[4]
        if d == -1:
            return None
        cell = (me[0] + OFF[d][0], me[1] + OFF[d][1])
        if in_room(*cell) and cell not in occupied:
            return (cell, d)
    return None


def acting_order(en, player):
    """The acting order of the enemies still to act: the squared distance
    between the enemy's cell and the player's (the actor's), the nearer
    first; on a tie the smaller squared distance to any other live unit;
    still equal: the collected (serial) order. Touching enemies in the
    player's room would put an engaged one first, but these enemies have no
    basic-attack record, so none is engaged."""
    def d2(a, b):
        return (a[0] - b[0])**2 + (a[1] - b[1])**2

    def key(k):
        c = en[k]['cell']
        return (d2(c, player), min([d2(c, player)] +
                                   [d2(c, o['cell']) for j, o in en.items() if j != k]))
    return sorted(en, key=key)


def decide(serial, en, player, targets_loop):
    """One moving-phase decision (phase 2, situation 0) of an enemy that
    sees the player in its room (room 0, no doorway). Returns the move
    (cell, dir, note) or None when the decision ends with 0 and no order."""
    e = en[serial]
    occupied = {player} | {o['cell'] for k, o in en.items() if k != serial}
    # The chase counter: below 3 in a target's room (the player's, limited
    # sight) it becomes 15 (both counters 0: update_chase gives 15 too).
    if e['chase'] < 3:
        e['chase'] = 15
    # Chasing: the counter is positive here.
    e['chase'] -= 1
    r = guarded(e['s'], e['cell'], player, occupied)
    if r is None and targets_loop:
        r = guarded(e['s'], e['cell'], player, occupied)
    if r is not None:
        return (r[0], r[1], 'chase %d' % e['chase'])
    # Staying beside the player: no basic-attack record, no meddler (no
    # plan noted, plan_b unset): on to the circuit. The room has no
    # entrance: a circuit starts whenever wander_count is 0.
    if e['wander'] == 0:
        e['wander'] = 10 + e['s'].below(21)
        if e['s'].chance(0.5):
            e['wander'] = -e['wander']
    goal = circuit_target(e['s'], e['cell'], e['wander'])
    e['wander'] += -1 if e['wander'] > 0 else 1
    r = approach_cell(e['s'], e['cell'], goal, occupied)
    note = 'goal %s wander %d' % (goal, e['wander'])
    # A circuit step (or a circuit ended in place) calls update_chase: 15.
    if r is not None or e['wander'] == 0:
        e['chase'] = 15
    if r is not None:
        return (r[0], r[1], note)
    # Staying: the room's entrances (none) and the fallback give 0.
    return None


def run(targets_loop, kills=None, steps=4, trace=None):
    """The enemies' moves per step and the act counter's stamp of each
    step. The acting phase (operation 1) asks every enemy once: no draw, 0,
    no order. The moving phase (operation 2) walks the enemies still to act
    in the acting order; a decision that moves ends the walk and the walk
    starts again (re-sorted); one that ends with 0 and no order lets the
    next enemy decide, and it stays among the enemies to act, so it decides
    again in the next walk. The phase ends with a walk in which nothing
    happened. Every decision counts one act."""
    player = (4, 4)
    # Collected in ascending serial order.
    en = {0x20000002: dict(cell=(6, 6), s=Stream(0xA496A038CF55F5B7), chase=0, wander=0),
          0x20000003: dict(cell=(2, 3), s=Stream(0x715A27D9D3F8B0A1), chase=0, wander=0)}
    # the enemies killed before each step's decisions (the player's strikes)
    if kills is None:
        kills = {3: 0x20000002, 5: 0x20000003}
    out = []
    stamps = []
    act = 8
    for step in range(1, steps + 1):
        if step > 1:
            act += 6
        if step in kills:
            en.pop(kills[step])
        act += len(en)  # the acting phase
        moves = []
        acted = set()
        while True:
            moved = False
            for serial in acting_order({k: v for k, v in en.items() if k not in acted}, player):
                act += 1
                r = decide(serial, en, player, targets_loop)
                if trace is not None:
                    trace.append((step, act, hex(serial), en[serial]['cell'], r))
                if r is not None:
                    en[serial]['cell'] = r[0]
                    moves.append((serial, r[0], r[1], r[2]))
                    acted.add(serial)
                    moved = True
                    break
            if not moved:
                break
        out.append(moves)
        stamps.append(act)
    return out, stamps, {k: v['s'].s for k, v in en.items()}


def golden_steps(path):
    """The moves ("serial, (x, y), dir" per step), the act stamps of the
    steps' turn ends and the AI stream-0 states of the end state, as
    first_turns.golden holds them."""
    moves, stamps, states, step = [], [], {}, []
    with open(path) as f:
        for line in f:
            if line.startswith('  order: move_t ') and ' first_step=0 ' in line:
                field = dict(w.split('=', 1) for w in line.split() if '=' in w)
                step.append((int(field['unit']), (int(field['cell_x']), int(field['cell_y'])),
                             int(field['direction'])))
            elif line.startswith('  order: turnend_t '):
                moves.append(step)
                step = []
                stamps.append(int(line.rsplit('act=', 1)[1]))
            elif line.startswith('  state: ai '):
                words = line.split()
                states[int(words[2], 16)] = int(words[4], 16)
    return moves, stamps, states


if __name__ == '__main__':
    import os
    import sys
    for loop in (False, True):
        print('with a second approach towards the targets' if loop else 'as in the run')
        for n, moves in enumerate(run(loop)[0], 1):
            print('  step', n, moves)
    # The golden's moves ("serial x,y dir" per step).
    golden = [[(0x20000003, (3, 4), 3), (0x20000002, (5, 5), 7)],
              [(0x20000003, (4, 5), 3), (0x20000002, (5, 4), 0)],
              [(0x20000003, (3, 4), 7)], [(0x20000003, (4, 5), 3)]]
    got = [[m[:3] for m in moves] for moves in run(False)[0]]
    print('matches the golden' if got == golden else 'DIFFERS from the golden')
    # first_turns.golden (the player waits, nobody is killed): all 20 steps,
    # their act stamps and the end state's AI stream 0.
    trace = []
    turns, stamps, states = run(False, {}, 20, trace)
    if '--trace' in sys.argv:
        for t in trace:
            print('  step %d act %d %s at %s -> %s' % t)
    here = os.path.dirname(os.path.abspath(__file__))
    g_moves, g_stamps, g_states = golden_steps(os.path.join(here, 'first_turns.golden'))
    got_turns = [[m[:3] for m in moves] for moves in turns]
    ok_turns = got_turns == g_moves[:20] and stamps == g_stamps[:20] and states == g_states
    for n, (a, b) in enumerate(zip(got_turns, g_moves), 1):
        if a != b:
            print('  step', n, 'worked out', a, 'golden', b)
    print('stamps', stamps)
    print('stream 0', {hex(k): '0x%016X' % v for k, v in states.items()})
    print('matches first_turns (moves, act stamps, stream 0)' if ok_turns
          else 'DIFFERS from first_turns')
    raise SystemExit(0 if got == golden and ok_turns else 1)
