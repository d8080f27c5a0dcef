-- A burning trap on the first battle's floor (the tables of
-- tests/battle/scripts/burn_trap: the first battle's floor, the player's
-- plain strike, the trap record 0x22001D10 whose act is the skill of the
-- same id: a burn of the user's own bag). The bag holds three scrolls; one
-- walk east puts the player on the trap, whose act burns one of them.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(KIT_AddItem(0x02000031, 3))
print(_BTL_AddAnyUnit(0x22001D10, 3, 2, -1, 0, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
print(KIT_Bag())
_BTL_Release()
print("after the battle")
