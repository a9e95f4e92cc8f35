package javax.microedition.lcdui;

import java.util.ArrayList;
import java.util.List;

public abstract class Displayable {
    public final List<Command> commands = new ArrayList<>();
    public CommandListener listener;

    public void addCommand(Command cmd) {
        commands.add(cmd);
    }

    public void setCommandListener(CommandListener l) {
        listener = l;
    }
}
