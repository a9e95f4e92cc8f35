package javax.microedition.midlet;

/** Test double of the MIDlet base: records that the program asked to end. */
public abstract class MIDlet {
    public boolean destroyed;

    protected MIDlet() {}
    protected abstract void startApp() throws MIDletStateChangeException;
    protected abstract void pauseApp();
    protected abstract void destroyApp(boolean unconditional) throws MIDletStateChangeException;

    public final void notifyDestroyed() {
        destroyed = true;
    }
}
