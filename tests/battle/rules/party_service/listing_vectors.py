#!/usr/bin/env python3
"""Golden values of the seeded placement listing of
party_listing_test.cpp, worked out from the rules themselves (not
from our C++).

    python3 tests/battle/rules/party_service/listing_vectors.py

The floor: two rooms of 4 x 3 (x 1..4 and 9..12, y 1..3) on a 14 x 5 grid,
doorways (5, 1) and (8, 1); the 3 x 3 around each doorway is excluded from
the candidates. A cell's index is y * 14 + x.

The 64-bit xorshift (13, 7, 17); an output is the low 32 bits of the new
state. uniform_below(n): draws r until r / n < M / n or M % n == n - 1
(M = 2^32 - 1), then r % n. A shuffle of n values: for i in 1 .. n - 1,
j = uniform_below(i + 1), swap when j != i. A uniform real takes two
outputs.

The candidates (placement_candidates): the room cells less the doorway
surroundings, sorted; less the margin m around the player's 1 x 1
footprint (the first m from the given one down to 0 that leaves at least
10); the cells some unit covers go to the front (in order), the free ones
to the back; one step of the placement generator, and both parts are
shuffled with a copy taken before that step. place_on_floor walks from the
back and takes the first free cell (two rooms: no relocation draw).
"""

M64 = (1 << 64) - 1
M32 = (1 << 32) - 1
W = 14


class X64:
    def __init__(self, state):
        self.s = state

    def step(self):
        s = self.s
        s ^= (s << 13) & M64
        s ^= s >> 7
        s ^= (s << 17) & M64
        self.s = s
        return s

    def next(self):
        return self.step() & M32

    def below(self, n):
        if n <= 1:
            return 0
        while True:
            r = self.next()
            if r // n < M32 // n or M32 % n == n - 1:
                return r % n


def shuffle(g, values):
    for i in range(1, len(values)):
        j = g.below(i + 1)
        if j != i:
            values[i], values[j] = values[j], values[i]


def room_cells():
    cells = []
    for y in range(1, 4):
        for x in list(range(1, 5)) + list(range(9, 13)):
            cells.append(y * W + x)
    excluded = set()
    for (dx, dy) in ((5, 1), (8, 1)):
        for y in range(dy - 1, dy + 2):
            for x in range(dx - 1, dx + 2):
                excluded.add(y * W + x)
    return sorted(c for c in cells if c not in excluded)


def candidates(placement, margin, player, covered):
    base = room_cells()
    px, py = player
    for m in range(margin, -1, -1):
        around = {y * W + x for y in range(py - m, py + 1 + m) for x in range(px - m, px + 1 + m)}
        rest = [c for c in base if c not in around]
        if len(rest) >= 10:
            base = rest
            break
    front = [c for c in base if c in covered]
    back = [c for c in base if c not in covered]
    copy = X64(placement.s)
    placement.step()
    shuffle(copy, front)
    shuffle(copy, back)
    return front + back


def first_free_from_back(cands, taken):
    for c in reversed(cands):
        if c not in taken:
            return c
    return None


def main():
    placement = X64(0x0123456789ABCDEF)
    trap = X64(0x0FEDCBA987654321)
    races = X64(0x1122334455667788)
    player = (2, 2)
    taken = {player[1] * W + player[0]}
    serial = 0x20000001  # the player
    listing = [("player", serial, player[1] * W + player[0], 0)]
    # Two initial enemies (mode 0): one race, one uniform real per attempt.
    cands = None
    for _ in range(2):
        races.next()
        races.next()
        if cands is None:
            cands = candidates(placement, 6, player, taken)
        cell = first_free_from_back(cands, taken)
        serial += 1
        listing.append(("enemy", serial, cell, 0x01))
        taken.add(cell)
        # The last occurrence of the cell leaves the list.
        idx = len(cands) - 1 - cands[::-1].index(cell)
        del cands[idx]
    # The room pass of stops: count 2, a list of one entry: two uniform
    # reals on the trap generator; then the candidates with margin 1.
    for _ in range(2):
        trap.next()
        trap.next()
    stop_cands = candidates(placement, 1, player, taken)
    for _ in range(2):
        cell = first_free_from_back(stop_cands, taken)
        serial += 1
        listing.append(("stop", serial, cell, 0x01))
        taken.add(cell)
    for kind, s, cell, foe in listing:
        print(f"{kind} {s:#010x} ({cell % W}, {cell // W}) foe {foe:#04x}")
    print(f"placement {placement.s:#018x}")
    print(f"trap {trap.s:#018x}")
    print(f"races {races.s:#018x}")


if __name__ == "__main__":
    main()
