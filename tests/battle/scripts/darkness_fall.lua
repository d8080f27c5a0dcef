-- A darkness whose caster falls, on the first battle's floor (the tables
-- of tests/battle/scripts/darkness_fall: the first battle's floor, the
-- player's plain strike, an enemy of record 500 with 1 HP that carries the
-- darkness (passive kind 131) and knows the darkness skill 0x22001900).
-- The enemy stands east of the player. The player waits: the enemy darkens
-- the floor; the player then strikes it down and the darkness goes with it.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddAnyUnit(500, 3, 2, 6, 1, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
