-- An alarm trap on the first battle's floor (the tables of
-- tests/battle/scripts/alert_trap: the first battle's floor, the player's
-- plain strike, the alarm trap record 0x22001600 whose act is the skill
-- of the same id: an alert of two steps). The trap lies east of the
-- player's cell; one walk east puts the player on it and the trap starts
-- the alert; two waits count the alert down to its end.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddAnyUnit(0x22001600, 3, 2, -1, 0, 0, 0, 0) ~= 0)
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
