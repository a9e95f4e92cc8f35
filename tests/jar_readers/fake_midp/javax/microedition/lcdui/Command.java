package javax.microedition.lcdui;

public class Command {
    public static final int BACK = 2;
    public static final int EXIT = 7;
    public final String label;
    public final int type;

    public Command(String label, int commandType, int priority) {
        this.label = label;
        this.type = commandType;
    }
}
