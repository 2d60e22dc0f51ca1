// One line per action: ACTION(Name) gives ACT_Name, whose function is
// A_Name.  Append only: the numbers stay stable.
ACTION(Light0)
ACTION(Light1)
ACTION(Light2)
