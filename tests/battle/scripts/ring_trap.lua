-- Ring traps on the first battle's floor (the tables of
-- tests/battle/scripts/ring_trap: the first battle's floor, the player's
-- plain strike, an enemy of record 500 that knows the ring traps
-- 0x22001E01, the spike trap 0x01000011 as the configured trap table).
-- The enemy stands east of the player. The player waits: the enemy lays
-- two spikes on the ring of cells around itself.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddAnyUnit(500, 3, 2, 6, 1, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
